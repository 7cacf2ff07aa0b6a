/*
 * Puts the tray icon on D-Bus and keeps it announced to the tray's watcher service. The
 * constructor exports the object and claims a bus name, then registerWithWatcher() sends that name
 * to the watcher, at once and again each time the watcher appears. The asynchronous reply and the
 * watcher's disappearance drive registered_, which signals on real changes alone. Clicks come back
 * through the adaptor into activate(). The streaming operators and the pixmap conversion above the
 * class code put the icon and tool tip into wire form.
 */
#include "QuorvaneApp/tray/StatusNotifierItem.h"
#include "QuorvaneApp/tray/StatusNotifierItemAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

#include <atomic>

// The field order is the wire format, a structure of two integers and a byte array; the reading
// operator below must keep the same order.
QDBusArgument &operator<<(QDBusArgument &out, const StatusNotifierPixmap &pixmap) {
  out.beginStructure();
  out << pixmap.width << pixmap.height << pixmap.argb;
  out.endStructure();
  return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, StatusNotifierPixmap &pixmap) {
  in.beginStructure();
  in >> pixmap.width >> pixmap.height >> pixmap.argb;
  in.endStructure();
  return in;
}
QDBusArgument &operator<<(QDBusArgument &out, const StatusNotifierToolTip &tip) {
  out.beginStructure();
  out << tip.iconName << tip.pixmaps << tip.title << tip.text;
  out.endStructure();
  return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, StatusNotifierToolTip &tip) {
  in.beginStructure();
  in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  in.endStructure();
  return in;
}

namespace quorvane {

// pixmap() may return another size than asked for, so scaled() fits the picture into the square,
// keeping its proportions. An icon with no picture yields an empty list.
StatusNotifierPixmaps statusNotifierPixmaps(const QIcon &icon) {
  StatusNotifierPixmaps pixmaps;
  for (const int size : {16, 22, 24, 32, 48}) {
    const QImage image = icon.pixmap(size, size)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32)
                             .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
      continue;
    StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
    // Four bytes a pixel: 22 by 22 takes 1936 bytes.
    pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
    auto *out = reinterpret_cast<quint32 *>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
      // ARGB32 pixels are integers in host order. Big-endian storage puts alpha first on any
      // machine: 0xFF336699 becomes the bytes FF 33 66 99.
      for (int x = 0; x < image.width(); ++x)
        *out++ = qToBigEndian(row[x]);
    }
    pixmaps.append(pixmap);
  }
  return pixmaps;
}

namespace {

// The static initialiser runs once however many items are made. D-Bus cannot marshal the custom
// types until this has happened.
void registerTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    return true;
  }();
  Q_UNUSED(registered);
}

// Numbers the items of this process, so that two of them never claim the same bus name.
std::atomic_int instances{0};

} // namespace

StatusNotifierItem::StatusNotifierItem(QIcon icon, QString title, QDBusConnection bus)
    : bus_(std::move(bus)), icon_(std::move(icon)), title_(std::move(title)) {
  registerTypes();
  service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++instances);
  // Owned by this object as its child, which is also how ExportAdaptors finds it in
  // registerObject() below.
  new StatusNotifierItemAdaptor(this);
  if (!bus_.isConnected())
    return;
  bus_.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
  bus_.registerService(service_);
  // A tray that starts later, or starts again, is told about the item then.
  watcher_ = new QDBusServiceWatcher(watcherService, bus_,
                                     QDBusServiceWatcher::WatchForRegistration |
                                         QDBusServiceWatcher::WatchForUnregistration,
                                     this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
          &StatusNotifierItem::registerWithWatcher);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    if (registered_) {
      registered_ = false;
      emit registeredChanged();
    }
  });
  // The service watcher reports changes only, so a tray that is already running has to be told
  // here.
  registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!bus_.isConnected())
    return;
  bus_.unregisterObject(itemPath);
  bus_.unregisterService(service_);
}

bool StatusNotifierItem::watcherPresent(const QDBusConnection &bus) {
  // A failed query yields false, the same as no watcher.
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(watcherService).value();
}

void StatusNotifierItem::registerWithWatcher() {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                     watcherService, QStringLiteral("RegisterStatusNotifierItem"))
      << service_;
  // Asynchronous, so a slow tray does not block the main thread. With no watcher running the call
  // ends in an error and the item stays unregistered.
  auto *pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    const bool ok = !w->isError();
    if (ok != registered_) {
      registered_ = ok;
      emit registeredChanged();
    }
  });
}

// Store first, then signal: a tray that hears of the change reads the picture back through icon().
void StatusNotifierItem::setIcon(const QIcon &icon) {
  icon_ = icon;
  emit iconChanged();
}

void StatusNotifierItem::activate(int x, int y) {
  // Trays that do not know where they were clicked say 0, 0.
  clickPoint_ = x == 0 && y == 0 ? std::nullopt : std::optional<QPoint>(QPoint(x, y));
  if (onActivated)
    onActivated();
}

} // namespace quorvane
