/*
 * Backs the General tab with state that is kept elsewhere: the autostart entry, the importer's
 * missing folders and the stored consent to record the screen. The launch switch and its error are
 * cached here and change through setState(), while missing folders and consent are asked for at
 * each read. Signals tell the tab when to read again.
 */
#include "QuorvaneApp/settings/GeneralSettingsModel.h"

#include "CaptureKit/ScreenCastSession.h"
#include "CaptureKit/ScreenRecorder.h"

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "Platform/AutostartEntry.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QCoreApplication>

namespace quorvane {

// launchAtLogin_ is read from autostartPath_, so the path must stay declared before it in the
// class: members are built in that order.
GeneralSettingsModel::GeneralSettingsModel(QObject *parent)
    : QObject(parent), autostartPath_(AutostartEntry::defaultPath()),
      program_(QCoreApplication::applicationFilePath()),
      launchAtLogin_(AutostartEntry::isEnabled(autostartPath_)) {
  setImporter(AppObjects::current().importer);
}

// Drops the old importer's connection first, so its later changes no longer reach this model. Null
// is allowed and leaves the list of missing folders empty.
void GeneralSettingsModel::setImporter(ImportCoordinator *importer) {
  disconnect(importerConnection_);
  importer_ = importer;
  if (importer_)
    importerConnection_ = connect(importer_, &ImportCoordinator::missingFoldersChanged, this,
                                  &GeneralSettingsModel::missingFoldersChanged);
  emit missingFoldersChanged();
}

QStringList GeneralSettingsModel::missingFolders() const {
  return importer_ ? importer_->folderChoice().missingFolderPaths() : QStringList();
}

// `index` counts in the list missingFolders() returned, so it fits only while that list is
// unchanged.
void GeneralSettingsModel::chooseMissingFolderAgain(int index) {
  if (importer_)
    importer_->folderChoice().chooseMissingFolderAgain(index);
}

void GeneralSettingsModel::setAutostartPath(const QString &path) {
  autostartPath_ = path;
  setState(AutostartEntry::isEnabled(path), loginError_);
}

void GeneralSettingsModel::setLaunchAtLogin(bool on) {
  const AutostartEntry::Outcome outcome =
      on ? AutostartEntry::enable(BrandConfig::productName, program_, autostartPath_)
         : AutostartEntry::disable(autostartPath_);
  // After a failure the switch shows what is really there.
  setState(outcome ? on : AutostartEntry::isEnabled(autostartPath_), outcome.message);
}

// Both fields are stored before either signal goes out, so a handler that reads both never sees a
// new switch beside an old error.
void GeneralSettingsModel::setState(bool on, const QString &error) {
  const bool changedOn = launchAtLogin_ != on;
  const bool changedError = loginError_ != error;
  launchAtLogin_ = on;
  loginError_ = error;
  if (changedOn)
    emit launchAtLoginChanged();
  if (changedError)
    emit loginErrorChanged();
}

bool GeneralSettingsModel::recordingAsksConsent() {
  return ScreenRecorder::backend() == ScreenRecorder::Backend::screenCastPortal;
}

// Consent for either a monitor or a window is enough.
bool GeneralSettingsModel::recordingConsentKept() const {
  return ScreenCastConsent::given(ScreenCastConsent::Source::monitor) ||
         ScreenCastConsent::given(ScreenCastConsent::Source::window);
}

void GeneralSettingsModel::forgetRecordingConsent() {
  ScreenCastConsent::forget();
  emit recordingConsentChanged();
}

} // namespace quorvane
