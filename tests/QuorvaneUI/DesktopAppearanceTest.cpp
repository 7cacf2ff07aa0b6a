// The desktop appearance source against a stand-in appearance portal on a private D-Bus
// daemon started by the test.
#include "QuorvaneUI/DesktopAppearance.h"
#include "QuorvaneUI/Theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane::ui;

namespace {

// Answers Settings.Read for the appearance namespace the way the portal does: a variant
// holding a variant holding a uint.
class FakePortalSettings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  uint scheme = 1;
  int reads = 0;

public slots:
  QDBusVariant Read(const QString &nameSpace, const QString &key) {
    ++reads;
    if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
  }

signals:
  void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

class PrivateBus {
public:
  PrivateBus() {
    daemon.setProgram(QStandardPaths::findExecutable("dbus-daemon"));
    daemon.setArguments({"--session", "--nofork", "--print-address=1"});
    daemon.start();
    if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
      address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const auto &name : names)
      QDBusConnection::disconnectFromBus(name);
    daemon.kill();
    daemon.waitForFinished(5000);
  }
  QDBusConnection connect(const QString &name) {
    names << name;
    return QDBusConnection::connectToBus(address, name);
  }

  QProcess daemon;
  QString address;
  QStringList names;
};

bool waitFor(const std::function<bool()> &condition) {
  for (int i = 0; i < 200 && !condition(); ++i)
    QTest::qWait(10);
  return condition();
}

} // namespace

TEST(DesktopAppearanceTest, FollowsThePortalColourScheme) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  QDBusConnection portalBus = bus.connect("portal");
  ASSERT_TRUE(portalBus.isConnected());
  FakePortalSettings portal;
  ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
  ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllSignals));

  auto source = std::make_unique<DesktopAppearance>(bus.connect("app"));
  auto *desktop = source.get();
  Theme theme(std::move(source));
  ASSERT_TRUE(waitFor([&] { return desktop->portalColorScheme().has_value(); }));
  EXPECT_EQ(desktop->portalColorScheme(), PortalColorScheme::preferDark);
  EXPECT_TRUE(theme.dark());
  EXPECT_EQ(theme.background().name(), "#232427");

  // A change signalled by the portal is followed without another read.
  emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme",
                             QDBusVariant(QVariant(2u)));
  ASSERT_TRUE(waitFor([&] { return !theme.dark(); }));
  EXPECT_EQ(desktop->portalColorScheme(), PortalColorScheme::preferLight);
  EXPECT_EQ(portal.reads, 1);

  // Other settings are ignored.
  emit portal.SettingChanged("org.gnome.desktop.interface", "color-scheme",
                             QDBusVariant(QVariant(1u)));
  QTest::qWait(100); // a change arrives well within this; this one may change nothing
  EXPECT_FALSE(theme.dark());
}

TEST(DesktopAppearanceTest, WithoutAPortalThePaletteDecides) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  DesktopAppearance desktop(bus.connect("app"));
  QTest::qWait(200); // the read fails: no portal owns the name
  EXPECT_FALSE(desktop.portalColorScheme());
  // And with no bus at all nothing is attempted.
  DesktopAppearance offline(QDBusConnection(QStringLiteral("not-connected")));
  EXPECT_FALSE(offline.portalColorScheme());
}

#include "DesktopAppearanceTest.moc"
