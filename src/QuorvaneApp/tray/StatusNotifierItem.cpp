#include "QuorvaneApp/tray/StatusNotifierItem.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

#include <atomic>

// One picture of an icon as the protocol carries it: width, height, ARGB32 in network order.
struct StatusNotifierPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;
// The tool tip: icon name, icon pictures, title, text.
struct StatusNotifierToolTip {
  QString iconName;
  StatusNotifierPixmaps pixmaps;
  QString title;
  QString text;
};
Q_DECLARE_METATYPE(StatusNotifierPixmap)
Q_DECLARE_METATYPE(StatusNotifierToolTip)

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

namespace {

StatusNotifierPixmaps pixmapsOf(const QIcon &icon) {
  StatusNotifierPixmaps pixmaps;
  for (const int size : {16, 22, 24, 32, 48}) {
    const QImage image = icon.pixmap(size, size)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32)
                             .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
      continue;
    StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
    auto *out = reinterpret_cast<quint32 *>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        *out++ = qToBigEndian(row[x]);
    }
    pixmaps.append(pixmap);
  }
  return pixmaps;
}

// org.kde.StatusNotifierItem as trays read it.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ emptyName)
  Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
  explicit StatusNotifierItemAdaptor(StatusNotifierItem *item)
      : QDBusAbstractAdaptor(item), item_(item) {
    connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
  }

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return BrandConfig::bundleIdentifier; }
  QString title() const { return item_->title(); }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  QString emptyName() const { return {}; }
  StatusNotifierPixmaps iconPixmap() const { return pixmapsOf(item_->icon()); }
  StatusNotifierPixmaps noPixmaps() const { return {}; }
  StatusNotifierToolTip toolTip() const { return {{}, {}, item_->title(), {}}; }
  // No menu of its own: every click opens the popover, which is the menu.
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public slots:
  void Activate(int x, int y) { item_->activate(x, y); }
  void SecondaryActivate(int x, int y) { item_->activate(x, y); }
  void ContextMenu(int x, int y) { item_->activate(x, y); }
  void Scroll(int, const QString &) {}

signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString &status);

private:
  StatusNotifierItem *item_;
};

void registerTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    return true;
  }();
  Q_UNUSED(registered);
}

std::atomic_int instances{0};

} // namespace

StatusNotifierItem::StatusNotifierItem(QIcon icon, QString title, QDBusConnection bus)
    : bus_(std::move(bus)), icon_(std::move(icon)), title_(std::move(title)) {
  registerTypes();
  service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++instances);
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
  registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!bus_.isConnected())
    return;
  bus_.unregisterObject(itemPath);
  bus_.unregisterService(service_);
}

bool StatusNotifierItem::watcherPresent(const QDBusConnection &bus) {
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(watcherService).value();
}

void StatusNotifierItem::registerWithWatcher() {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                     watcherService, QStringLiteral("RegisterStatusNotifierItem"))
      << service_;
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

#include "StatusNotifierItem.moc"
