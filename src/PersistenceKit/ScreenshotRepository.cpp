#include "ScreenshotRepository.h"

#include "RecordMapping.h"
#include "TagUsage.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

namespace quorvane {

namespace {

const QString kNewestCaptureFirst = QStringLiteral(" ORDER BY captureDate DESC");

} // namespace

ImportOutcome ScreenshotRepository::importScreenshot(const ScreenshotDraft &draft) {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (const auto existing = Records::fetchOne<ScreenshotItem>(
            db, QStringLiteral("WHERE contentHash = ?"), draft.contentHash))
      return ImportOutcome::duplicate(existing->id);
    const ScreenshotItem item = ScreenshotItem::create(
        newUuid(), draft.originalFilename, draft.originalSourcePath, draft.managedRelPath,
        draft.contentHash, draft.fileSize, draft.width, draft.height, draft.fileType,
        draft.captureDate, QDateTime::currentDateTimeUtc(), draft.sourceAppName,
        draft.sourceBundleID);
    Records::insert(db, item);
    return ImportOutcome::created(item.id);
  });
}

std::optional<ScreenshotItem> ScreenshotRepository::find(const QUuid &id) const {
  return Records::find<ScreenshotItem>(stack_.database(), id);
}

std::optional<ScreenshotItem>
ScreenshotRepository::findByContentHash(const QString &contentHash) const {
  return Records::fetchOne<ScreenshotItem>(stack_.database(),
                                           QStringLiteral("WHERE contentHash = ?"), contentHash);
}

QList<ScreenshotItem> ScreenshotRepository::fetchAlive() const {
  return Records::fetch<ScreenshotItem>(
      stack_.database(), QStringLiteral("WHERE deletedDate IS NULL") + kNewestCaptureFirst);
}

QList<ScreenshotItem> ScreenshotRepository::fetchInbox() const {
  return Records::fetch<ScreenshotItem>(
      stack_.database(), QStringLiteral("WHERE deletedDate IS NULL AND inboxStateRaw = 'inbox'") +
                             kNewestCaptureFirst);
}

QList<ScreenshotItem> ScreenshotRepository::fetchFavorites() const {
  return Records::fetch<ScreenshotItem>(
      stack_.database(),
      QStringLiteral("WHERE deletedDate IS NULL AND isFavorite = 1") + kNewestCaptureFirst);
}

QList<ScreenshotItem> ScreenshotRepository::fetchUnorganized() const {
  return Records::fetch<ScreenshotItem>(
      stack_.database(),
      QStringLiteral("WHERE deletedDate IS NULL AND inboxStateRaw = 'inbox' AND isFavorite = 0 "
                     "AND categoryID IS NULL "
                     "AND NOT EXISTS (SELECT 1 FROM ProjectMembership m "
                     "WHERE m.screenshotID = ScreenshotItem.id) "
                     "AND NOT EXISTS (SELECT 1 FROM TagAssignment a "
                     "WHERE a.screenshotID = ScreenshotItem.id)") +
          kNewestCaptureFirst);
}

QList<ScreenshotItem> ScreenshotRepository::fetchRecentlyDeleted() const {
  return Records::fetch<ScreenshotItem>(
      stack_.database(), QStringLiteral("WHERE deletedDate IS NOT NULL ORDER BY deletedDate DESC"));
}

QList<QUuid> ScreenshotRepository::idsWithContentHashPrefix(const QString &prefix) const {
  // The lower bound lets the unique index on contentHash narrow the scan; substr decides.
  SqliteStatement statement = stack_.database().prepare(
      QStringLiteral("SELECT id FROM ScreenshotItem"
                     " WHERE contentHash >= ?1 AND substr(contentHash, 1, length(?1)) = ?1"
                     " ORDER BY deletedDate IS NOT NULL,"
                     " CASE WHEN deletedDate IS NULL THEN captureDate END DESC, deletedDate DESC"));
  statement.bindAll(prefix);
  QList<QUuid> ids;
  while (statement.step())
    ids.append(statement.get<QUuid>(0));
  return ids;
}

QHash<QUuid, QDateTime> ScreenshotRepository::aliveModifiedDates() const {
  return aliveModifiedDates(stack_.database());
}

QHash<QUuid, QDateTime> ScreenshotRepository::aliveModifiedDates(SqliteDatabase &db) {
  SqliteStatement statement = db.prepare(
      QStringLiteral("SELECT id, modifiedDate FROM ScreenshotItem WHERE deletedDate IS NULL"));
  QHash<QUuid, QDateTime> dates;
  while (statement.step())
    dates.insert(statement.get<QUuid>(0), statement.get<QDateTime>(1));
  return dates;
}

std::optional<ScreenshotItem>
ScreenshotRepository::update(const QUuid &id,
                             const std::function<void(ScreenshotItem &)> &mutator) {
  return Records::modify<ScreenshotItem>(stack_, id, mutator);
}

void ScreenshotRepository::touch(const QUuid &id,
                                 const std::function<void(ScreenshotItem &)> &change) {
  const auto stored = update(id, [&](ScreenshotItem &item) {
    change(item);
    item.modifiedDate = QDateTime::currentDateTimeUtc();
  });
  if (!stored)
    throw StoreError(StoreError::Kind::notFound, uuidString(id));
}

void ScreenshotRepository::setFavorite(const QUuid &id, bool favorite) {
  touch(id, [&](ScreenshotItem &item) { item.isFavorite = favorite; });
}

void ScreenshotRepository::archive(const QUuid &id) {
  touch(id, [](ScreenshotItem &item) {
    item.setInboxState(InboxState::archived);
    item.archiveDate = QDateTime::currentDateTimeUtc();
  });
}

void ScreenshotRepository::moveToInbox(const QUuid &id) {
  touch(id, [](ScreenshotItem &item) {
    item.setInboxState(InboxState::inbox);
    item.archiveDate.reset();
  });
}

void ScreenshotRepository::softDelete(const QUuid &id) {
  touch(id, [](ScreenshotItem &item) { item.deletedDate = QDateTime::currentDateTimeUtc(); });
}

void ScreenshotRepository::restore(const QUuid &id) {
  touch(id, [](ScreenshotItem &item) { item.deletedDate.reset(); });
}

void ScreenshotRepository::updateModifiedDate(const QUuid &id) {
  touch(id, [](ScreenshotItem &) {});
}

void ScreenshotRepository::deleteWithinTransaction(const QUuid &id) {
  SqliteDatabase &db = stack_.database();
  if (!Records::find<ScreenshotItem>(db, id))
    throw StoreError(StoreError::Kind::notFound, uuidString(id));
  // One decrement per assignment, so an item tagged twice with one tag (which the
  // organisation rules prevent) still lowers the count once per link.
  auto tags = db.prepare(QStringLiteral(
      "SELECT tagID FROM TagAssignment WHERE screenshotID = ? AND tagID IS NOT NULL"));
  tags.bindAll(id);
  QList<QUuid> tagIDs;
  while (tags.step())
    tagIDs.append(tags.get<QUuid>(0));
  for (const QUuid &tagID : tagIDs)
    TagUsage::lower(db, tagID);

  auto jobs = db.prepare(QStringLiteral("DELETE FROM ProcessingJob WHERE screenshotID = ?"));
  jobs.bindAll(id);
  jobs.run();
  Records::remove<ScreenshotItem>(db, id);
}

void ScreenshotRepository::permanentlyDelete(const QUuid &id) {
  stack_.transaction([&] { deleteWithinTransaction(id); });
}

ScreenshotRepository::PurgeResult ScreenshotRepository::purgeExpired(std::int64_t retentionDays,
                                                                     const QDateTime &now) {
  PurgeResult result;
  const std::int64_t days = retentionDays < 0 ? defaultRetentionDays : retentionDays;
  // Calendar days in local time, so a day across a clock change keeps its civil length. A
  // retention so long that its cut-off cannot be represented keeps everything.
  const QDateTime cutoff = now.toLocalTime().addDays(-days);
  if (!cutoff.isValid() || cutoff > now) {
    qCInfo(logPersistence) << "Retention of" << retentionDays << "days keeps every deleted item";
    return result;
  }

  QList<ScreenshotItem> expired;
  try {
    expired = Records::fetch<ScreenshotItem>(
        stack_.database(),
        QStringLiteral(
            "WHERE deletedDate IS NOT NULL AND deletedDate < ? ORDER BY deletedDate DESC"),
        cutoff);
  } catch (const StoreError &error) {
    result.error = error;
    return result;
  }

  for (const ScreenshotItem &item : expired) {
    try {
      stack_.transaction([&] { deleteWithinTransaction(item.id); });
    } catch (const StoreError &error) {
      qCWarning(logPersistence) << "Purge stopped at" << uuidString(item.id) << error.message();
      result.error = error;
      break;
    }
    result.removedPaths.append(item.managedRelPath);
  }
  return result;
}

std::optional<OCRResult> ScreenshotRepository::ocrResult(const QUuid &itemID) const {
  return Records::fetchOne<OCRResult>(stack_.database(), QStringLiteral("WHERE screenshotID = ?"),
                                      itemID);
}

QHash<QUuid, QString> ScreenshotRepository::recognisedTexts() const {
  SqliteStatement statement =
      stack_.database().prepare(QStringLiteral("SELECT screenshotID, rawText FROM OCRResult WHERE "
                                               "screenshotID IS NOT NULL AND rawText != ''"));
  QHash<QUuid, QString> texts;
  while (statement.step())
    texts.insert(statement.get<QUuid>(0), statement.get<QString>(1));
  return texts;
}

OCRResult ScreenshotRepository::saveOCRResult(const QUuid &itemID, const OCRResult &result) {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (!Records::find<ScreenshotItem>(db, itemID))
      throw StoreError(StoreError::Kind::notFound, uuidString(itemID));
    OCRResult stored = result;
    stored.screenshotID = itemID;
    if (!std::isfinite(stored.meanConfidence)) {
      stored.meanConfidence = OCRResult::storableConfidence(stored.meanConfidence);
      stored.needsReview = OCRResult::needsReviewFor(stored.meanConfidence);
    }
    if (const auto existing =
            Records::fetchOne<OCRResult>(db, QStringLiteral("WHERE screenshotID = ?"), itemID)) {
      stored.id = existing->id;
      Records::update(db, stored);
    } else {
      if (stored.id.isNull())
        stored.id = newUuid();
      Records::insert(db, stored);
    }
    return stored;
  });
}

TextRevision ScreenshotRepository::addRevision(const QUuid &itemID, const TextRevision &revision) {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (!Records::find<ScreenshotItem>(db, itemID))
      throw StoreError(StoreError::Kind::notFound, uuidString(itemID));
    TextRevision stored = revision;
    stored.screenshotID = itemID;
    if (stored.id.isNull())
      stored.id = newUuid();
    Records::insert(db, stored);
    return stored;
  });
}

QList<TextRevision> ScreenshotRepository::revisions(const QUuid &itemID) const {
  return Records::fetch<TextRevision>(
      stack_.database(), QStringLiteral("WHERE screenshotID = ? ORDER BY createdDate, rowid"),
      itemID);
}

} // namespace quorvane
