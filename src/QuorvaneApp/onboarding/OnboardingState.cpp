#include "QuorvaneApp/onboarding/OnboardingState.h"

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"
#include "QuorvaneApp/state/WhenFinished.h"

#include "QuorvaneCore/BrandConfig.h"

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
    destinationIsLibrary_ = importer_->screenshotDestinationIsQuorvaneFolder();
  }
  wiring_.start();
}

QString OnboardingState::mainButtonTitle() const {
  return step_ == stepCountValue - 1 ? QStringLiteral("Start Using ") + BrandConfig::productName
                                     : QStringLiteral("Continue");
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

bool OnboardingState::canRedirect() const {
  return importer_ && !destinationIsLibrary_ && importer_->canRedirectScreenshotDestination();
}

qint64 OnboardingState::importCount() const {
  return importer_ ? importer_->sessionImportCount() : 0;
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
    importer_->chooseFolderInteractively();
}

void OnboardingState::redirectScreenshots() {
  if (!canRedirect() || redirectPending_)
    return;
  redirectPending_ = true;
  emit destinationChanged();
  whenFinished(this, importer_->redirectScreenshotDestinationToQuorvaneFolder(),
               [this](bool pointed) {
                 redirectPending_ = false;
                 // Only a setting that now names the folder counts; a failure leaves the button.
                 destinationIsLibrary_ =
                     pointed || (importer_ && importer_->screenshotDestinationIsQuorvaneFolder());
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
