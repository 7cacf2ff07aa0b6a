// The tray icon as a StatusNotifierItem on a private D-Bus session bus (dbus-run-session): a
// stand-in tray watcher on a connection of its own, as a tray process is.
#include "QuorvaneApp/tray/StatusNotifierItem.h"

#include "EventLoop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// What a tray's org.kde.StatusNotifierWatcher is told.
class FakeWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
  QStringList items;
public slots:
  void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
};

class TrayBus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    tray = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray"));
    ASSERT_TRUE(tray.isConnected());
  }
  void TearDown() override {
    tray.unregisterService(StatusNotifierItem::watcherService);
    tray.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
  }
  // The tray starts: its watcher takes the name.
  void startTray() {
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(tray.registerService(StatusNotifierItem::watcherService));
  }
  void stopTray() {
    tray.unregisterService(StatusNotifierItem::watcherService);
    tray.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }
  QDBusMessage call(const QString &service, const QString &method, const QVariantList &args) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, StatusNotifierItem::itemPath,
                                       QStringLiteral("org.kde.StatusNotifierItem"), method);
    message.setArguments(args);
    return tray.call(message, QDBus::BlockWithGui);
  }
  QVariant property(const QString &service, const QString &name) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, StatusNotifierItem::itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = tray.call(message, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
  }

  static QIcon markIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(4, 4, 14, 14), QColor(0xF3, 0xF1, 0xEA));
    painter.end();
    return QIcon(pixmap);
  }

  QDBusConnection tray{QString()};
  FakeWatcher watcher;
};

// A tray that starts after the application shows its icon; one that starts again gets it again.
TEST_F(TrayBus, ATrayStartedLaterTakesTheIcon) {
  StatusNotifierItem item(markIcon(), QStringLiteral("Quorvane"));
  EXPECT_FALSE(StatusNotifierItem::watcherPresent());
  spinFor(200);
  EXPECT_FALSE(item.registeredWithWatcher()) << "no tray yet";
  EXPECT_TRUE(watcher.items.isEmpty());

  startTray();
  ASSERT_TRUE(spinUntil([&] { return item.registeredWithWatcher(); }, 10000));
  EXPECT_EQ(watcher.items, QStringList{item.serviceName()});
  EXPECT_TRUE(StatusNotifierItem::watcherPresent());

  stopTray();
  ASSERT_TRUE(spinUntil([&] { return !item.registeredWithWatcher(); }, 10000));
  startTray();
  ASSERT_TRUE(spinUntil([&] { return watcher.items.size() == 2; }, 10000));
  EXPECT_EQ(watcher.items.last(), item.serviceName());
}

// What the tray reads of the item, and its click with the place the tray gives.
TEST_F(TrayBus, TheTrayReadsTheIconAndItsClickOpensThePopoverThere) {
  startTray();
  StatusNotifierItem item(markIcon(), QStringLiteral("Quorvane"));
  ASSERT_TRUE(spinUntil([&] { return item.registeredWithWatcher(); }, 10000));
  const QString service = item.serviceName();
  EXPECT_TRUE(tray.interface()->isServiceRegistered(service).value());

  EXPECT_EQ(property(service, QStringLiteral("Title")).toString(), QStringLiteral("Quorvane"));
  EXPECT_EQ(property(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
  EXPECT_FALSE(property(service, QStringLiteral("ItemIsMenu")).toBool());
  // The pictures: a(iiay), ARGB32 in network byte order.
  const QDBusArgument pixmaps =
      property(service, QStringLiteral("IconPixmap")).value<QDBusArgument>();
  int count = 0;
  bool sawMark = false;
  pixmaps.beginArray();
  while (!pixmaps.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray argb;
    pixmaps.beginStructure();
    pixmaps >> width >> height >> argb;
    pixmaps.endStructure();
    ++count;
    ASSERT_EQ(argb.size(), width * height * 4);
    // The middle pixel: opaque, the mark's ivory (A, R, G, B in that order).
    const int at = ((height / 2) * width + width / 2) * 4;
    sawMark = sawMark || (quint8(argb[at]) == 0xFF && quint8(argb[at + 1]) == 0xF3 &&
                          quint8(argb[at + 2]) == 0xF1 && quint8(argb[at + 3]) == 0xEA);
  }
  pixmaps.endArray();
  EXPECT_GE(count, 2);
  EXPECT_TRUE(sawMark);

  int clicks = 0;
  item.onActivated = [&] { ++clicks; };
  EXPECT_EQ(call(service, QStringLiteral("Activate"), {1210, 12}).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(item.clickPoint(), QPoint(1210, 12));
  // A tray that does not know where it was clicked.
  call(service, QStringLiteral("Activate"), {0, 0});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(item.clickPoint(), std::nullopt);
  // No menu of its own: a right click opens the popover too.
  call(service, QStringLiteral("ContextMenu"), {300, 790});
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(item.clickPoint(), QPoint(300, 790));
}

// Gone from the bus with the icon: the tray drops it.
TEST_F(TrayBus, TheIconLeavesTheBusWithTheItem) {
  QString service;
  {
    StatusNotifierItem item(markIcon(), QStringLiteral("Quorvane"));
    service = item.serviceName();
    EXPECT_TRUE(tray.interface()->isServiceRegistered(service).value());
  }
  EXPECT_FALSE(tray.interface()->isServiceRegistered(service).value());
}

} // namespace
} // namespace quorvane::test

#include "StatusNotifierItemSession.moc"
