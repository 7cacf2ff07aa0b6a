#include "StacksKit/StackDetector.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"
#include "StacksKit/StackScorer.h"

#include <QCoreApplication>

#include <exception>

namespace quorvane {

StackDetector::StackDetector(PersistenceStack &stack) : screenshots_(stack), stacks_(stack) {}

QString StackDetector::title(const std::optional<QString> &firstSourceApp, qsizetype count) {
  // A stored title, written in the language of the day it was made.
  const QString app =
      firstSourceApp.value_or(QCoreApplication::translate("StackDetector", "Related"));
  return QCoreApplication::translate("StackDetector", "%1 session \u00B7 %n screenshots", nullptr,
                                     int(count))
      .arg(app);
}

void StackDetector::run() noexcept {
  QList<ScreenshotItem> unstacked;
  QList<StackCandidate> candidates;
  try {
    // Items of a grouping the user deleted or dissolved stay out, like a dismissed stack's.
    const QSet<QUuid> declined = stacks_.declinedItems();
    for (const ScreenshotItem &item : screenshots_.fetchAlive())
      if (!item.stackID && !declined.contains(item.id))
        unstacked.append(item);
    if (unstacked.size() < 2)
      return;
    for (const ScreenshotItem &item : unstacked) {
      const std::optional<OCRResult> ocr = screenshots_.ocrResult(item.id);
      candidates.append(StackCandidate{
          item.id, item.captureDate, item.sourceAppName, item.width, item.height,
          item.perceptualHash,
          StackScorer::tokens(ocr ? ocr->rawText : QString(), StackScorer::tokenLimit)});
    }
  } catch (...) {
    return;
  }

  for (const QList<QUuid> &group : StackScorer::suggestGroups(candidates)) {
    QList<const ScreenshotItem *> members;
    for (const QUuid &id : group) {
      const auto found = std::find_if(unstacked.cbegin(), unstacked.cend(),
                                      [&](const ScreenshotItem &item) { return item.id == id; });
      if (found != unstacked.cend())
        members.append(&*found);
    }
    if (members.size() < 2)
      continue;

    const QString stackTitle = title(members.first()->sourceAppName, members.size());
    QList<QUuid> ids;
    for (const ScreenshotItem *member : members)
      ids.append(member->id);
    try {
      stacks_.createStack(stackTitle, ids, StackRepository::suggestedSource);
      qCInfo(logStacks, "Suggested stack: %s", qUtf8Printable(stackTitle));
    } catch (const std::exception &error) {
      const auto *own = dynamic_cast<const Error *>(&error);
      qCCritical(logStacks, "Couldn't create suggested stack %s: %s", qUtf8Printable(stackTitle),
                 own ? qUtf8Printable(own->message()) : error.what());
    } catch (...) {
      qCCritical(logStacks, "Couldn't create suggested stack %s", qUtf8Printable(stackTitle));
    }
  }
}

} // namespace quorvane
