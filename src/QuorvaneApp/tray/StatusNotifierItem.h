#pragma once

#include "QuorvaneApp/tray/TrayIcon.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace quorvane {

// The tray icon as a StatusNotifierItem on the session bus: the tray of Wayland desktops (KDE
// Plasma, waybar, GNOME with the AppIndicator extension) and of many X11 ones. It registers with
// the org.kde.StatusNotifierWatcher whenever one appears on the bus, so a tray that starts after
// the application (or starts again) shows the icon. A click reaches onActivated with the point
// the tray gives (its screen coordinates; none when it gives 0, 0). Main thread only.
class StatusNotifierItem : public QObject, public TrayIcon {
  Q_OBJECT

public:
  static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
  static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");

  explicit StatusNotifierItem(QIcon icon, QString title,
                              QDBusConnection bus = QDBusConnection::sessionBus());
  ~StatusNotifierItem() override;

  // Whether a watcher on the bus took the item; false until one has.
  bool registeredWithWatcher() const { return registered_; }
  // Whether a watcher runs on the bus now.
  static bool watcherPresent(const QDBusConnection &bus = QDBusConnection::sessionBus());
  QString serviceName() const { return service_; }

  void setIcon(const QIcon &icon);
  QIcon icon() const { return icon_; }
  QString title() const { return title_; }

  QRect geometry() const override { return {}; }
  std::optional<QPoint> clickPoint() const override { return clickPoint_; }

  // From the tray (the adaptor's methods).
  void activate(int x, int y);

signals:
  void registeredChanged();
  void iconChanged();

private:
  void registerWithWatcher();

  QDBusConnection bus_;
  QString service_;
  QIcon icon_;
  QString title_;
  std::optional<QPoint> clickPoint_;
  bool registered_ = false;
  QDBusServiceWatcher *watcher_ = nullptr;
};

} // namespace quorvane
