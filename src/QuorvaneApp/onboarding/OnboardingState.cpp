#include "QuorvaneApp/onboarding/OnboardingState.h"

#include "QuorvaneApp/shared/CommandKeys.h"

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "QuorvaneCore/BrandConfig.h"

#include "Platform/ScreenshotDestination.h"

#include <QDir>

namespace quorvane {

OnboardingState::OnboardingState(QObject *parent)
    : OnboardingState(AppObjects::current().importer.data(), parent) {}

OnboardingState::OnboardingState(ImportCoordinator *importer, QObject *parent)
    : QObject(parent), wiring_([this] { rewire(); }), importer_(importer) {
  if (importer_) {
    connect(importer_, &ImportCoordinator::countsChanged, this, &OnboardingState::countChanged);
    connect(importer_, &ImportCoordinator::watchedPathsChanged, this,
            &OnboardingState::watchedPathChanged);
    connect(importer_, &ImportCoordinator::countsChanged, this,
            &OnboardingState::finishTextChanged);
    destinationIsLibrary_ = importer_->redirect().savesIntoVisibleFolder() ||
                            !importer_->redirect().toolsSavingIntoVisibleFolder().isEmpty();
  }
  wiring_.start();
}

QString OnboardingState::mainButtonTitle() const {
  return step_ == stepCountValue - 1 ? tr("Start Using %1").arg(BrandConfig::productName)
                                     : tr("Continue");
}

QString OnboardingState::abbreviatedPath(const QString &path) {
  const QString home = QDir::homePath();
  if (path == home)
    return QStringLiteral("~");
  if (path.startsWith(home + u'/'))
    return u'~' + path.mid(home.size());
  return path;
}

QString OnboardingState::watchedPathText() const {
  if (importer_ && !importer_->watchedPaths().isEmpty())
    return abbreviatedPath(importer_->watchedPaths().first());
  return QStringLiteral("~/Desktop/") + BrandConfig::productName;
}

void OnboardingState::setImportExisting(bool on) {
  if (importExisting_ == on)
    return;
  importExisting_ = on;
  emit importExistingChanged();
}

namespace {

// "~/Pictures", "~/Pictures and ~/Desktop/Quorvane".
QString folderList(const QStringList &paths) {
  QStringList shown;
  for (const QString &path : paths)
    if (const QString abbreviated = OnboardingState::abbreviatedPath(path);
        !shown.contains(abbreviated))
      shown.append(abbreviated);
  return ScreenshotDestination::toolNames(shown);
}

} // namespace

QString OnboardingState::importExistingText() const {
  const QStringList folders = importer_ ? importer_->watchedPaths() : QStringList();
  if (folders.isEmpty())
    return tr("Import screenshots already in this folder");
  return tr("Import screenshots already in %1").arg(folderList(folders));
}

QString OnboardingState::importExistingNote() const {
  if (!importer_)
    return {};
  if (!importer_->movesOriginalsIntoQuorvaneFolder())
    return tr("The files stay where they are; the library keeps its own copy.");
  return tr("The files are moved into %1, filed by year and month.")
      .arg(abbreviatedPath(importer_->visibleFolderPath()));
}

QString OnboardingState::destinationText() const {
  const QStringList tools =
      importer_ ? importer_->redirect().toolsSavingIntoVisibleFolder() : QStringList();
  if (tools.isEmpty())
    return tr("Screenshots save into the %1 folder").arg(BrandConfig::productName);
  return tr("%1 save screenshots into the %2 folder", nullptr, int(tools.size()))
      .arg(ScreenshotDestination::toolNames(tools), BrandConfig::productName);
}

QString OnboardingState::otherFoldersText() const {
  if (!importer_)
    return {};
  QStringList lines;
  for (const QString &folder : importer_->redirect().otherScreenshotFolders()) {
    const QStringList tools = importer_->redirect().toolsSavingInto(folder);
    lines.append(tr("%1 still save into %2, which %3 keeps watching.", nullptr, int(tools.size()))
                     .arg(ScreenshotDestination::toolNames(tools), abbreviatedPath(folder),
                          BrandConfig::productName));
  }
  return lines.join(u'\n');
}

QString OnboardingState::finishText() const {
  const QString dock =
      tr(" Dock %1 to the side of your screen (%2) to keep it beside your work.")
          .arg(BrandConfig::productName, CommandKeys::text(QStringLiteral("dockRight")));
  const qint64 count = importCount();
  if (count > 0)
    return tr("Your library starts with the %n screenshots imported so far.", nullptr, int(count)) +
           dock;
  return tr("Your library starts with your next screenshot.") + dock;
}

bool OnboardingState::canRedirect() const {
  return importer_ && !importer_->redirect().redirectableToolsElsewhere().isEmpty();
}

qint64 OnboardingState::importCount() const {
  return importer_ ? importer_->status().sessionImportCount() : 0;
}

void OnboardingState::setStep(int step) {
  if (step == step_)
    return;
  step_ = step;
  // Only imports while the test-capture step is on show count, so each showing of it starts
  // from the count at that moment.
  if (step_ == testCaptureStep)
    captureBaseline_ = importCount();
  emit stepChanged();
}

void OnboardingState::advance() {
  if (step_ == 1 && importExisting_) {
    if (importer_)
      importer_->importExistingScreenshots(ImportCoordinator::onboardingImportLimit);
    setImportExisting(false); // going back and on again imports nothing more
  }
  if (step_ >= stepCountValue - 1) {
    if (AppModel *model = wiring_.appModel())
      model->completeOnboarding();
    return;
  }
  setStep(step_ + 1);
}

void OnboardingState::back() {
  if (step_ > 0)
    setStep(step_ - 1);
}

void OnboardingState::chooseFolder() {
  if (importer_)
    importer_->folderChoice().chooseFolderInteractively();
}

void OnboardingState::redirectScreenshots() {
  if (!canRedirect() || redirectPending_)
    return;
  redirectPending_ = true;
  emit destinationChanged();
  whenFinished(this, importer_->redirect().redirectToVisibleFolder(), [this](bool pointed) {
    redirectPending_ = false;
    // Only a setting that now names the folder counts; a failure leaves the button.
    destinationIsLibrary_ =
        pointed || (importer_ && (importer_->redirect().savesIntoVisibleFolder() ||
                                  !importer_->redirect().toolsSavingIntoVisibleFolder().isEmpty()));
    emit destinationChanged();
  });
}

void OnboardingState::countChanged() {
  if (step_ == testCaptureStep && captureBaseline_ < importCount() && !captureDetected_) {
    captureDetected_ = true;
    emit captureDetectedChanged();
  }
}

} // namespace quorvane
