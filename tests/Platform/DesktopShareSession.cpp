// Runs under dbus-run-session: a private session bus on which the test itself plays the mail
// portal, answering each request as a desktop would.
#include "Platform/DesktopShare.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// org.freedesktop.portal.Email on its own connection: answers every ComposeEmail with the
// Response code it is given, right away or after the call returned.
class FakeEmailPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
  explicit FakeEmailPortal(QDBusConnection bus) : bus_(bus) {}
  uint code = 0;
  bool answerLater = false;
  int requests = 0;
  bool hadAttachments = false;

public slots:
  QDBusObjectPath ComposeEmail(const QString &, const QVariantMap &options,
                               const QDBusMessage &message) {
    ++requests;
    hadAttachments = options.contains(QStringLiteral("attachment_fds"));
    QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    auto respond = [this, path, code = code] {
      QDBusMessage signal = QDBusMessage::createSignal(
          path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      signal << code << QVariantMap();
      bus_.send(signal);
    };
    if (answerLater)
      QTimer::singleShot(100, this, respond);
    else
      respond();
    return QDBusObjectPath(path);
  }

private:
  QDBusConnection bus_;
};

class DesktopShareSession : public test::QuorvaneTest {
protected:
  void SetUp() override {
    attachment = temp.path("shot.png");
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png bytes");
  }

  // Asks from a worker thread, as the share service does, while this thread serves the bus.
  bool compose(SystemDesktopShare::Timeouts timeouts = {2000, 5000}) {
    auto future = std::async(std::launch::async, [timeouts, file = attachment] {
      SystemDesktopShare desktop(timeouts);
      return desktop.composeEmail({QUrl::fromLocalFile(file)});
    });
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.get();
  }

  // An xdg-email that ends with the given exit code.
  void fakeXdgEmail(int exitCode) {
    const QString bin = temp.path("bin");
    QDir().mkpath(bin);
    QFile script(bin + "/xdg-email");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
  }

  QString attachment;
};

} // namespace

TEST_F(DesktopShareSession, MailSucceedsOnlyWhenThePortalSaysAComposerTookTheFiles) {
  QDBusConnection bus =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
  ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
  FakeEmailPortal portal(bus);
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  struct Case {
    uint code;
    bool later;
    bool taken;
  } const cases[] = {
      {2, false, false}, // no mail program: the portal answers "failed"
      {1, true, false},  // the user cancelled
      {0, false, true},
      {0, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "response " << c.code << (c.later ? " later" : ""));
    portal.code = c.code;
    portal.answerLater = c.later;
    EXPECT_EQ(compose(), c.taken);
    EXPECT_TRUE(portal.hadAttachments);
  }
  EXPECT_EQ(portal.requests, 4);

  // A portal that never answers is not taken for a success.
  portal.code = 0;
  portal.answerLater = true;
  EXPECT_FALSE(compose({2000, 50}));

  bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

TEST_F(DesktopShareSession, WithoutAMailPortalXdgEmailsExitStatusDecides) {
  // A portal without the mail interface, as on desktops that lack its backend.
  QDBusConnection bus =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bare-portal"));
  ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
  QObject bare;
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &bare,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  fakeXdgEmail(3); // "a required tool could not be found": no mail program
  EXPECT_FALSE(compose());
  fakeXdgEmail(0);
  EXPECT_TRUE(compose());

  bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
  QDBusConnection::disconnectFromBus(QStringLiteral("bare-portal"));
}

#include "DesktopShareSession.moc"
