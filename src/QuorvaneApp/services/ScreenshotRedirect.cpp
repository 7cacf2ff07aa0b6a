/*
 * Compares the folders that screenshot tools save into with the visible library folder, and points
 * the desktop's tool there when the user agrees. The queries ask location_ where tools save and
 * destination_ which tools can be changed. The one-time offer and the direct request both end in
 * redirect(), which changes the setting on a pool thread and then reports through event() and the
 * returned future. Both also store the same flag first, so either one uses up the offer.
 */
#include "QuorvaneApp/services/ScreenshotRedirect.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QPromise>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace quorvane {

using ImportPaths::clean;

ScreenshotRedirect::ScreenshotRedirect(std::shared_ptr<ScreenshotLocationSource> location,
                                       ScreenshotDestination destination, QString visibleRoot,
                                       Ask ask, QObject *parent)
    : QObject(parent), location_(std::move(location)), destination_(std::move(destination)),
      visibleRoot_(std::move(visibleRoot)), ask_(std::move(ask)) {}

ScreenshotRedirect::Offer ScreenshotRedirect::offerText(const QString &toolName,
                                                        const QString &currentFolder) {
  const QString &product = BrandConfig::productName;
  return {tr("Save screenshots into your %1 folder?").arg(product),
          tr("%1 currently saves screenshots to %2. %3 can move that to the %3 folder on your "
             "Desktop, so screenshots stay in one organized place. You can change this back "
             "anytime in %1's settings.")
              .arg(toolName, currentFolder, product),
          tr("Save Them in %1").arg(product), tr("Not Now")};
}

bool ScreenshotRedirect::savesIntoVisibleFolder() const {
  // Both paths go through the same clean(), so the comparison doesn't depend on how each one was
  // written.
  return clean(location_->current()) == clean(visibleRoot_);
}

QStringList ScreenshotRedirect::toolsSavingIntoVisibleFolder() const {
  return location_->toolsSavingInto(visibleRoot_);
}

// Tools are matched by display name, so both sources must spell a name alike. With tools A and B
// redirectable and B already saving into the visible folder, the result is A alone.
QStringList ScreenshotRedirect::redirectableToolsElsewhere() const {
  const QStringList saving = toolsSavingIntoVisibleFolder();
  QStringList names;
  for (const ScreenshotDestination::Tool tool : destination_.redirectableTools())
    if (!saving.contains(ScreenshotDestination::toolName(tool)))
      names.append(ScreenshotDestination::toolName(tool));
  return names;
}

QStringList ScreenshotRedirect::otherScreenshotFolders() const {
  const QString visible = clean(visibleRoot_);
  QStringList folders;
  // Folders without a tool are skipped. The cleaned path is used only for the comparison; the list
  // gets the folder as it was reported.
  for (const ScreenshotToolFolder &tool : location_->toolFolders())
    if (clean(tool.folder) != visible && !tool.tools.isEmpty())
      folders.append(tool.folder);
  return folders;
}

QStringList ScreenshotRedirect::toolsSavingInto(const QString &folder) const {
  return location_->toolsSavingInto(folder);
}

void ScreenshotRedirect::offerIfDue() {
  QSettings defaults;
  // The returns above the setValue call leave the flag unset, so the offer can still come at a
  // later start. The returns after it use the offer up without asking.
  if (!defaults.value(PreferenceKeys::onboardingCompleted, false).toBool())
    return;
  if (defaults.value(PreferenceKeys::offeredScreenshotRedirect, false).toBool())
    return;
  // Only where the desktop's tool has a setting, and only with someone to ask.
  const auto tool = destination_.redirectableTool();
  if (!tool || !ask_)
    return;
  defaults.setValue(PreferenceKeys::offeredScreenshotRedirect,
                    true); // asked at most once, whatever the answer
  if (savesIntoVisibleFolder() || redirectableToolsElsewhere().isEmpty())
    return;
  // Only the last part of the current folder's path goes into the question.
  const Offer offer = offerText(ScreenshotDestination::toolName(*tool),
                                ImportPaths::lastComponent(location_->current()));
  // After start-up has returned.
  QMetaObject::invokeMethod(
      this,
      [this, offer] {
        // The queued call has this object as its context, so Qt drops it if the object is gone by
        // then. A refusal needs no action because the flag is already stored. The future from
        // redirect() is ignored here; the user learns the outcome through event().
        whenFinished(this, ask_(offer), [this](bool accepted) {
          if (accepted)
            redirect(visibleRoot_);
        });
      },
      Qt::QueuedConnection);
}

QFuture<bool> ScreenshotRedirect::redirectToVisibleFolder() {
  // Stored before the attempt, so the start-up offer stays away even if the change fails.
  QSettings().setValue(PreferenceKeys::offeredScreenshotRedirect, true);
  return redirect(visibleRoot_);
}

QFuture<bool> ScreenshotRedirect::redirect(const QString &folder) {
  // The tool's settings file is written and read back off the main thread.
  const ScreenshotDestination destination = destination_;
  // The answer comes back only while this object lives: a quit meanwhile cancels it.
  auto promise = std::make_shared<QPromise<bool>>();
  // A QPromise can't be copied, so the callback shares it through a pointer. If the callback is
  // dropped without running, the last reference goes with it, and destroying an unfinished promise
  // cancels the future.
  promise->start();
  QFuture<bool> answer = promise->future();
  whenFinished(
      this, QtConcurrent::run([destination, folder] { return destination.redirect(folder); }),
      [this, folder, promise](const std::optional<QString> &failure) {
        // The result is a failure text: a value means the change failed, none means it worked.
        // That is why the promise gets `!failure`.
        if (failure) {
          qCWarning(logCapture).noquote() << "Screenshot destination not changed:" << *failure;
          emit event(tr("Couldn't change where screenshots are saved: %1").arg(*failure));
        } else {
          emit event(tr("Screenshots now save into %1").arg(BrandConfig::productName));
          qCInfo(logCapture).noquote() << "Screenshot destination set to" << folder;
        }
        // The event goes out first, so its directly connected slots have run before the future
        // finishes.
        promise->addResult(!failure);
        promise->finish();
      });
  return answer;
}

} // namespace quorvane
