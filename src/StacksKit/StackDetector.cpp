#include "StacksKit/StackDetector.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"
#include "StacksKit/StackScorer.h"

#include <QCoreApplication>

#include <exception>

namespace quorvane {

StackDetector::StackDetector(PersistenceStack &stack)
    : stack_(stack), screenshots_(stack), stacks_(stack) {}

QString StackDetector::title(const std::optional<QString> &firstSourceApp, qsizetype count) {
  // A stored title, written in the language of the day it was made.
  const QString app =
      firstSourceApp.value_or(QCoreApplication::translate("StackDetector", "Related"));
  return QCoreApplication::translate("StackDetector", "%1 session \u00B7 %n screenshots", nullptr,
                                     int(count))
      .arg(app);
}

QList<QList<QUuid>> StackDetector::suggest(SqliteDatabase &db,
                                           const std::function<bool()> &stopped) {
  // Items of a grouping the user deleted or dissolved stay out, like a dismissed stack's.
  const QSet<QUuid> declined = StackRepository::declinedItems(db);
  // The alive index gives capture order without sorting; one row per item at most joins.
  SqliteStatement statement = db.prepare(QStringLiteral(
      "SELECT i.id, i.captureDate, i.sourceAppName, i.width, i.height, i.perceptualHash,"
      " o.rawText FROM ScreenshotItem i LEFT JOIN OCRResult o ON o.screenshotID = i.id"
      " WHERE i.deletedDate IS NULL AND i.stackID IS NULL ORDER BY i.captureDate"));
  StackScorer::Chain chain;
  while (statement.step()) {
    if (stopped && stopped())
      return {};
    StackCandidate candidate;
    candidate.id = statement.get<QUuid>(0);
    if (declined.contains(candidate.id))
      continue;
    candidate.captureDate = statement.get<QDateTime>(1);
    candidate.sourceApp = statement.get<std::optional<QString>>(2);
    candidate.width = statement.int64(3);
    candidate.height = statement.int64(4);
    candidate.perceptualHash = statement.get<std::optional<qint64>>(5);
    candidate.ocrTokens = StackScorer::tokens(
        statement.get<std::optional<QString>>(6).value_or(QString()), StackScorer::tokenLimit);
    chain.add(std::move(candidate));
  }
  return chain.finish();
}

void StackDetector::run() noexcept {
  QList<QList<QUuid>> chains;
  try {
    chains = suggest(stack_.database());
  } catch (...) {
    return;
  }
  store(chains);
}

void StackDetector::store(const QList<QList<QUuid>> &chains) noexcept {
  if (chains.isEmpty())
    return;
  const QSet<QUuid> declined = stacks_.declinedItems();
  for (const QList<QUuid> &chain : chains) {
    QList<ScreenshotItem> members;
    try {
      for (const QUuid &id : chain) {
        std::optional<ScreenshotItem> item = screenshots_.find(id);
        if (item && !item->deletedDate && !item->stackID && !declined.contains(id))
          members.append(std::move(*item));
      }
    } catch (...) {
      continue;
    }
    if (members.size() < 2)
      continue;

    const QString stackTitle = title(members.first().sourceAppName, members.size());
    QList<QUuid> ids;
    for (const ScreenshotItem &member : std::as_const(members))
      ids.append(member.id);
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
