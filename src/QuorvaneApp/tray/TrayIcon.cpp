#include "QuorvaneApp/tray/TrayIcon.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneUI/VornMarkShape.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quorvane {

namespace {

// The logo mark 16 × 16 with 1 point of padding, in the panel's text colour (Linux trays do not
// tint template images).
QIcon brandIcon() {
  const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
  QIcon icon;
  for (const int scale : {1, 2, 3}) {
    QPixmap pixmap(18 * scale, 18 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPen pen(colour, ui::VornMarkShape::lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPath(ui::VornMarkShape::path(QRectF(1, 1, 16, 16)));
    painter.end();
    icon.addPixmap(pixmap);
  }
  if (icon.isNull())
    icon = QIcon::fromTheme(QStringLiteral("camera-photo"));
  return icon;
}

class SystemTrayIcon : public TrayIcon {
public:
  SystemTrayIcon() {
    icon_.setIcon(brandIcon());
    icon_.setToolTip(BrandConfig::productName);
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (reason != QSystemTrayIcon::Context && onActivated)
                         onActivated();
                     });
    icon_.show();
  }
  QRect geometry() const override { return icon_.geometry(); }

private:
  QSystemTrayIcon icon_;
};

} // namespace

bool systemTrayAvailable() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool systemTrayPossible() {
  return systemTrayAvailable() ||
         QGuiApplication::platformName().compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TrayIcon> makeSystemTrayIcon() {
  // Shown without a tray, the icon waits: Qt watches the tray selection's MANAGER message on
  // the root window and embeds the icon once a tray starts (the usual race at login).
  if (!systemTrayPossible())
    return nullptr;
  return std::make_unique<SystemTrayIcon>();
}

} // namespace quorvane
