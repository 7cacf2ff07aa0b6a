#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

class ImportCoordinator;

// The General tab's launch-at-login switch. The autostart entry is the only record of the
// choice: the switch starts from it, and after a failed change it shows it again with the
// reason underneath.
class GeneralSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
  Q_PROPERTY(QString loginError READ loginError NOTIFY loginErrorChanged)
  Q_PROPERTY(QStringList missingFolders READ missingFolders NOTIFY missingFoldersChanged)
  Q_PROPERTY(bool recordingAsksConsent READ recordingAsksConsent CONSTANT)
  Q_PROPERTY(bool recordingConsentKept READ recordingConsentKept NOTIFY recordingConsentChanged)

public:
  explicit GeneralSettingsModel(QObject *parent = nullptr);

  bool launchAtLogin() const { return launchAtLogin_; }
  QString loginError() const { return loginError_; }

  // The user turned the switch on or off.
  Q_INVOKABLE void setLaunchAtLogin(bool on);

  // Watched folders that were moved or renamed, and the question where each went.
  QStringList missingFolders() const;
  Q_INVOKABLE void chooseMissingFolderAgain(int index);
  void setImporter(ImportCoordinator *importer);

  // Screen recording asks the desktop for its consent here (Wayland's portal), which is kept so
  // it asks once; forgetting it makes the desktop ask again at the next recording.
  static bool recordingAsksConsent();
  bool recordingConsentKept() const;
  Q_INVOKABLE void forgetRecordingConsent();

  // Tests point the entry and the program elsewhere.
  void setAutostartPath(const QString &path);
  void setProgram(const QString &program) { program_ = program; }

signals:
  void launchAtLoginChanged();
  void loginErrorChanged();
  void missingFoldersChanged();
  void recordingConsentChanged();

private:
  void setState(bool on, const QString &error);

  QString autostartPath_;
  QString program_;
  bool launchAtLogin_ = false;
  QString loginError_;
  QPointer<ImportCoordinator> importer_;
  QMetaObject::Connection importerConnection_;
};

} // namespace quorvane
