#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The General tab's launch-at-login switch. The autostart entry is the only record of the
// choice: the switch starts from it, and after a failed change it shows it again with the
// reason underneath.
class GeneralSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
  Q_PROPERTY(QString loginError READ loginError NOTIFY loginErrorChanged)

public:
  explicit GeneralSettingsModel(QObject *parent = nullptr);

  bool launchAtLogin() const { return launchAtLogin_; }
  QString loginError() const { return loginError_; }

  // The user turned the switch on or off.
  Q_INVOKABLE void setLaunchAtLogin(bool on);

  // Tests point the entry and the program elsewhere.
  void setAutostartPath(const QString &path);
  void setProgram(const QString &program) { program_ = program; }

signals:
  void launchAtLoginChanged();
  void loginErrorChanged();

private:
  void setState(bool on, const QString &error);

  QString autostartPath_;
  QString program_;
  bool launchAtLogin_ = false;
  QString loginError_;
};

} // namespace quorvane
