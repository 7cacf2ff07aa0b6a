#pragma once

#include <QObject>

namespace quorvane {

// The user's preferences that more than one place follows at once (QSettings tells nobody of a
// change): the Settings window writes them here, the tray follows the signal. One instance, owned
// by the application; QML reaches it as the singleton AppPreferences.
class AppPreferences : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY
                 showMenuBarIconChanged)

public:
  explicit AppPreferences(QObject *parent = nullptr);

  // Whether the tray icon is shown; on unless the user turned it off.
  bool showMenuBarIcon() const { return showMenuBarIcon_; }
  void setShowMenuBarIcon(bool show);

signals:
  void showMenuBarIconChanged();

private:
  bool showMenuBarIcon_ = true;
};

} // namespace quorvane
