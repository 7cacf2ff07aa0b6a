/*
 * Gathers what the tray popover displays and carries out its rows' actions. The tagline and recent
 * rows are cached by refresh(), which runs on rewiring, on tracked store changes and when QML
 * asks, while the watch and record texts are computed from the importer and the recorder at each
 * read. One signal, changed(), announces both kinds, so a single emission makes QML read the bound
 * properties again. Actions emit dismissRequested() before they touch the window, the importer or
 * the recorder.
 */
#include "QuorvaneApp/tray/MenuPanelModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/RecordingController.h"
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/shared/RelativeTime.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariantMap>

namespace quorvane {

// wiring_ is the first member built, and its callback ends up writing tagline_ and recent_, which
// do not exist yet at that point. Starting it in the body guarantees that they do.
MenuPanelModel::MenuPanelModel(QObject *parent) : QObject(parent), wiring_([this] { rewire(); }) {
  setImporter(AppObjects::current().importer);
  wiring_.start();
}

void MenuPanelModel::rewire() {
  if (AppServices *services = wiring_.services()) {
    wiring_.trackStoreChanges(&services->stack(), [this] { refresh(); });
    if (RecordingController *recorder = services->recording())
      wiring_.track(connect(recorder, &RecordingController::isRecordingChanged, this,
                            &MenuPanelModel::changed));
  }
  // Runs without services too, which resets the panel to the plain tagline and no rows.
  refresh();
}

// Swaps the followed importer; null is allowed and leaves the panel without one. The old
// connections go first, or the previous importer would keep firing changed(), and setting the same
// importer twice would double it.
void MenuPanelModel::setImporter(ImportCoordinator *importer) {
  for (const QMetaObject::Connection &c : std::as_const(importerConnections_))
    disconnect(c);
  importerConnections_.clear();
  importer_ = importer;
  if (importer) {
    // The braced list needs all its signals to have one and the same pointer type, so a signal
    // with other parameters needs its own connect.
    for (auto signal : {&ImportCoordinator::isPausedChanged, &ImportCoordinator::isWatchingChanged,
                        &ImportCoordinator::watchedPathsChanged, &ImportCoordinator::countsChanged})
      importerConnections_.append(connect(importer, signal, this, &MenuPanelModel::changed));
  }
  emit changed();
}

QString MenuPanelModel::taglineText(qint64 inboxCount) {
  if (inboxCount > 0)
    return tr("%1 waiting in your Inbox").arg(inboxCount);
  return BrandConfig::tagline;
}

// A missing and an empty app name are treated alike: the time stands alone, without a leading
// separator.
QString MenuPanelModel::recentSubtitle(const std::optional<QString> &sourceApp,
                                       const QDateTime &captured, const QDateTime &now) {
  const QString when = RelativeTime::named(captured, now);
  if (sourceApp && !sourceApp->isEmpty())
    return *sourceApp + QStringLiteral(" · ") + when;
  return when;
}

// Paused wins over the other states. Otherwise just the first folder is named, by its last path
// part: /home/me/Shots with 3 imports gives "Watching Shots · 3 new this session", and with 0 the
// ending is left out.
QString MenuPanelModel::watchLabel(bool paused, bool watching, const QStringList &watchedPaths,
                                   qint64 sessionImports) {
  if (paused)
    return tr("Watching paused");
  if (watching && !watchedPaths.isEmpty()) {
    QString text = tr("Watching %1").arg(QFileInfo(watchedPaths.first()).fileName());
    if (sessionImports >= 1)
      text += tr(" · %1 new this session").arg(sessionImports);
    return text;
  }
  return tr("Not watching a folder yet");
}

QString MenuPanelModel::productName() {
  return BrandConfig::productName;
}

// Without an importer this reads as not paused, as does watchSymbol().
QString MenuPanelModel::watchTitle() const {
  return importer_ && importer_->isPaused() ? tr("Resume Watching") : tr("Pause Watching");
}

QString MenuPanelModel::watchSubtitle() const {
  if (!importer_)
    return {};
  return watchLabel(importer_->isPaused(), importer_->isWatching(), importer_->watchedPaths(),
                    importer_->status().sessionImportCount());
}

QString MenuPanelModel::watchSymbol() const {
  return importer_ && importer_->isPaused() ? QStringLiteral("play.circle")
                                            : QStringLiteral("pause.circle");
}

// The title, hint and symbol of the record row all derive from this, so they switch together.
// Missing services or a missing recorder count as not recording.
bool MenuPanelModel::recording() const {
  AppServices *services = wiring_.services();
  return services && services->recording() && services->recording()->isRecording();
}

QString MenuPanelModel::recordTitle() const {
  return recording() ? tr("Stop Recording") : tr("Record Screen");
}

QString MenuPanelModel::recordHint() const {
  return recording() ? QString() : CommandKeys::text(QStringLiteral("record"));
}

QString MenuPanelModel::quitHint() {
  return CommandKeys::text(QStringLiteral("quit"));
}

QString MenuPanelModel::recordSymbol() const {
  return recording() ? QStringLiteral("stop.circle.fill") : QStringLiteral("record.circle");
}

QString MenuPanelModel::openTitle() {
  return tr("Open %1").arg(BrandConfig::productName);
}

QString MenuPanelModel::quitTitle() {
  return tr("Quit %1").arg(BrandConfig::productName);
}

// Builds the new values in locals and assigns them after the try block, so a failed read replaces
// the old rows instead of leaving stale ones. It emits changed() even when the values come out the
// same.
void MenuPanelModel::refresh() {
  qint64 inbox = 0;
  QVariantList rows;
  if (AppServices *services = wiring_.services()) {
    try {
      PersistenceStack &stack = services->stack();
      inbox = SectionQuery::count(stack, SectionQuery::Section::inbox);
      // Every live item, archived ones too, newest capture first.
      const QDateTime now = QDateTime::currentDateTime();
      for (const SectionQuery::ItemRow &row :
           SectionQuery::fetchRows(stack, SectionQuery::Section::live, 3)) {
        QVariantMap map;
        map.insert(QStringLiteral("id"), uuidString(row.id));
        map.insert(QStringLiteral("title"), row.title.value_or(row.originalFilename));
        map.insert(QStringLiteral("subtitle"),
                   recentSubtitle(row.sourceAppName, row.captureDate, now));
        map.insert(QStringLiteral("isVideo"), MediaTypes::isVideo(row.fileType));
        // An item without a thumbnail path hands over its managed path instead.
        map.insert(QStringLiteral("thumbnailPath"),
                   row.thumbnailRelPath.value_or(row.managedRelPath));
        rows.append(map);
      }
    } catch (const std::exception &) {
      // An unreadable store shows the tagline and no recent rows.
    }
  }
  tagline_ = taglineText(inbox);
  recent_ = rows;
  emit changed();
}

void MenuPanelModel::raiseMainWindow() {
  if (AppModel *model = wiring_.appModel())
    model->docking()->requestMainWindow();
}

// Closing the popover and raising the window come before the id is checked, so an id that does not
// parse still brings up the main window, with the selection untouched.
void MenuPanelModel::openItem(const QString &id) {
  emit dismissRequested();
  raiseMainWindow();
  const std::optional<QUuid> uuid = parseUuid(id.toUpper());
  AppModel *model = wiring_.appModel();
  if (!model || !uuid)
    return;
  // The section first: its list drops selected items it does not show when it changes, and
  // the item may be archived.
  model->setSelection(SidebarItem(SidebarItem::Kind::inbox));
  model->itemSelection()->select(*uuid, false);
}

void MenuPanelModel::openMain() {
  emit dismissRequested();
  raiseMainWindow();
}

// The popover closes even when there is no importer to toggle.
void MenuPanelModel::toggleWatching() {
  emit dismissRequested();
  if (importer_)
    importer_->setPaused(!importer_->isPaused());
}

void MenuPanelModel::toggleRecording() {
  emit dismissRequested();
  if (AppServices *services = wiring_.services(); services && services->recording())
    services->recording()->toggle();
}

void MenuPanelModel::quit() {
  emit dismissRequested();
  QCoreApplication::quit();
}

} // namespace quorvane
