#include "QuorvaneApp/tray/TrayIcon.h"

#include "QuorvaneApp/tray/StatusNotifierItem.h"
#include "QuorvaneApp/tray/TrayIconColour.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneUI/DesktopAppearance.h"
#include "QuorvaneUI/VornMarkShape.h"

#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quorvane {

namespace {

bool onX11() {
  return QGuiApplication::platformName().compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0;
}

// The logo mark 16 × 16 with 1 point of padding, in the colour chosen for the bar (Linux trays
// do not tint template images), outlined where the bar's brightness is unknown.
QIcon brandIcon(const TrayIconColour::Choice &colours) {
  QIcon icon;
  for (const int scale : {1, 2, 3}) {
    QPixmap pixmap(18 * scale, 18 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QPainterPath mark = ui::VornMarkShape::path(QRectF(1, 1, 16, 16));
    if (colours.outline) {
      QPen halo(*colours.outline, ui::VornMarkShape::lineWidth + 2);
      halo.setCapStyle(Qt::RoundCap);
      halo.setJoinStyle(Qt::RoundJoin);
      painter.setPen(halo);
      painter.drawPath(mark);
    }
    QPen pen(colours.mark, ui::VornMarkShape::lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPath(mark);
    painter.end();
    icon.addPixmap(pixmap);
  }
  if (icon.isNull())
    icon = QIcon::fromTheme(QStringLiteral("camera-photo"));
  return icon;
}

// The icon in whichever tray the desktop has: a StatusNotifierItem while a watcher is (or may
// come) on the bus, else an XEmbed icon on X11, redrawn when the desktop's colours change.
class DesktopTrayIcon : public QObject, public TrayIcon {
public:
  DesktopTrayIcon() {
    connect(&appearance_, &ui::AppearanceSource::changed, this, &DesktopTrayIcon::redraw);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (onX11() && bus.isConnected()) {
      // A tray watcher that starts after the application takes the icon from the X11 tray.
      auto *watcher = new QDBusServiceWatcher(StatusNotifierItem::watcherService, bus,
                                              QDBusServiceWatcher::WatchForRegistration, this);
      connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
              &DesktopTrayIcon::useStatusNotifier);
    }
    if (!onX11() || StatusNotifierItem::watcherPresent(bus))
      useStatusNotifier();
    else
      useX11Tray();
  }

  QRect geometry() const override { return x11_ ? x11_->geometry() : QRect(); }
  std::optional<QPoint> clickPoint() const override {
    return item_ ? item_->clickPoint() : std::nullopt;
  }

private:
  QIcon icon() const {
    return brandIcon(TrayIconColour::choose(TrayIconColour::read(appearance_)));
  }

  void useStatusNotifier() {
    if (item_)
      return;
    x11_.reset();
    item_ = std::make_unique<StatusNotifierItem>(icon(), BrandConfig::productName);
    item_->onActivated = [this] {
      if (onActivated)
        onActivated();
    };
  }

  void useX11Tray() {
    x11_ = std::make_unique<QSystemTrayIcon>(icon());
    x11_->setToolTip(BrandConfig::productName);
    QObject::connect(x11_.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (reason != QSystemTrayIcon::Context && onActivated)
                         onActivated();
                     });
    // Shown without a tray, the icon waits: Qt watches the tray selection's MANAGER message on
    // the root window and embeds the icon once a tray starts (the usual race at login).
    x11_->show();
  }

  void redraw() {
    if (item_)
      item_->setIcon(icon());
    if (x11_)
      x11_->setIcon(icon());
  }

  ui::DesktopAppearance appearance_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<QSystemTrayIcon> x11_;
};

} // namespace

bool systemTrayAvailable() {
  return QSystemTrayIcon::isSystemTrayAvailable() || StatusNotifierItem::watcherPresent();
}

bool systemTrayPossible() {
  return systemTrayAvailable() || onX11() || QDBusConnection::sessionBus().isConnected();
}

std::unique_ptr<TrayIcon> makeSystemTrayIcon() {
  if (!systemTrayPossible())
    return nullptr;
  return std::make_unique<DesktopTrayIcon>();
}

} // namespace quorvane
