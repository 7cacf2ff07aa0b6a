#include "StacksKit/StackDetector.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"
#include "StacksKit/StackScorer.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

namespace quorvane {

StackDetector::StackDetector(PersistenceStack &stack)
    : stack_(stack), stacks_(stack), writes_(stack) {
  WriteQueue::Timing timing;
  timing.giveUpAfter = WriteQueue::never; // nobody waits on a suggestion
  writes_.setTiming(timing);
}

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

QList<StackDetector::Member> StackDetector::members(const QList<QUuid> &chain) const {
  const QSet<QUuid> declined = stacks_.declinedItems();
  // What the check needs of each member, not the whole item with its texts.
  SqliteStatement read = stack_.database().prepare(
      QStringLiteral("SELECT sourceAppName FROM ScreenshotItem"
                     " WHERE id = ? AND deletedDate IS NULL AND stackID IS NULL"));
  QList<Member> members;
  for (const QUuid &id : chain) {
    if (declined.contains(id))
      continue;
    read.reset();
    read.bindAll(id);
    if (read.step())
      members.append({id, read.get<std::optional<QString>>(0)});
  }
  return members;
}

void StackDetector::store(const QList<QList<QUuid>> &chains) noexcept {
  for (const QList<QUuid> &chain : chains) {
    auto title = std::make_shared<QString>();
    try {
      writes_.run(
          [this, chain, title] {
            // Under the write's lock: a member stacked, deleted or declined since the chain was
            // read (or while it waited) stays out. A suggestion lost to a power cut is found
            // again by the next run: the commit need not wait for the disk.
            stack_.transactionSyncedLater([&] {
              const QList<Member> found = members(chain);
              if (found.size() < 2)
                return;
              *title = StackDetector::title(found.first().sourceAppName, found.size());
              QList<QUuid> ids;
              for (const Member &member : found)
                ids.append(member.id);
              stacks_.createStack(*title, ids, StackRepository::suggestedSource);
            });
          },
          [title](std::exception_ptr failure) {
            if (!failure) {
              if (!title->isEmpty())
                qCInfo(logStacks, "Suggested stack: %s", qUtf8Printable(*title));
              return;
            }
            try {
              std::rethrow_exception(failure);
            } catch (const std::exception &error) {
              const auto *own = dynamic_cast<const Error *>(&error);
              qCCritical(logStacks, "Couldn't create suggested stack %s: %s",
                         qUtf8Printable(*title),
                         own ? qUtf8Printable(own->message()) : error.what());
            } catch (...) {
              qCCritical(logStacks, "Couldn't create suggested stack %s", qUtf8Printable(*title));
            }
          });
    } catch (...) {
      // Out of memory for the queue: this chain is found again by the next run.
    }
  }
}

} // namespace quorvane
