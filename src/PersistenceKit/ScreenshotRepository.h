#pragma once

#include "OCRResult.h"
#include "PersistenceStack.h"
#include "ScreenshotItem.h"
#include "TextRevision.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvane {

// Description of a new item, filled by the import pipeline after it copied the file.
struct ScreenshotDraft {
  QString originalFilename;
  std::optional<QString> originalSourcePath;
  QString managedRelPath;
  QString contentHash;
  std::int64_t fileSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  QString fileType;
  QDateTime captureDate;
  std::optional<QString> sourceAppName;
  std::optional<QString> sourceBundleID;

  bool operator==(const ScreenshotDraft &) const = default;
};

// Result of an import: a new item, or the item that already holds the same content.
struct ImportOutcome {
  enum class Kind { created, duplicate };
  Kind kind = Kind::created;
  QUuid id; // the new item's id, or the existing item's id

  static ImportOutcome created(const QUuid &id) { return {Kind::created, id}; }
  static ImportOutcome duplicate(const QUuid &existingID) { return {Kind::duplicate, existingID}; }
  bool isCreated() const { return kind == Kind::created; }
  bool isDuplicate() const { return kind == Kind::duplicate; }

  bool operator==(const ImportOutcome &) const = default;
};

// Creates, finds, lists, changes and deletes library items. Write-through: each operation
// that changes data is one transaction; on any failure it throws StoreError and the store is
// as it was before the call. Never touches files.
class ScreenshotRepository {
public:
  explicit ScreenshotRepository(PersistenceStack &stack) : stack_(stack) {}

  static constexpr std::int64_t defaultRetentionDays = 30;

  // De-duplicates by content hash across every item, Recently Deleted included.
  ImportOutcome importScreenshot(const ScreenshotDraft &draft);

  std::optional<ScreenshotItem> find(const QUuid &id) const;
  std::optional<ScreenshotItem> findByContentHash(const QString &contentHash) const;

  QList<ScreenshotItem> fetchAlive() const;       // newest capture first
  QList<ScreenshotItem> fetchInbox() const;       // alive, inbox; newest capture first
  QList<ScreenshotItem> fetchFavorites() const;   // alive favourites; newest capture first
  QList<ScreenshotItem> fetchUnorganized() const; // alive inbox, no favourite/category/project/tag
  QList<ScreenshotItem> fetchRecentlyDeleted() const; // most recently deleted first

  // Ids of every item, Recently Deleted included, whose content hash begins with `prefix`
  // (case-sensitive): live items first, newest capture first, then deleted ones, most recently
  // deleted first. Reads the ids only, so it stays cheap on a large library.
  QList<QUuid> idsWithContentHashPrefix(const QString &prefix) const;
  // The modification date of every item not in Recently Deleted, by id; reads only those two
  // fields.
  QHash<QUuid, QDateTime> aliveModifiedDates() const;
  // The same on any connection (a reader on another thread has its own).
  static QHash<QUuid, QDateTime> aliveModifiedDates(SqliteDatabase &db);

  // Reads the item, applies mutator to it and writes it back, in one transaction. The id
  // cannot be changed. Returns the stored item, or none when no item has that id (nothing is
  // written then). A mutator that throws leaves the store unchanged.
  std::optional<ScreenshotItem> update(const QUuid &id,
                                       const std::function<void(ScreenshotItem &)> &mutator);

  // State changes: each sets its fields, stamps modifiedDate with the current time and
  // writes, whatever the item's current state. Throw StoreError(notFound) for an unknown id.
  void setFavorite(const QUuid &id, bool favorite);
  void archive(const QUuid &id);
  void moveToInbox(const QUuid &id);
  void softDelete(const QUuid &id);
  void restore(const QUuid &id);
  void updateModifiedDate(const QUuid &id);

  // Deletes the item for good: lowers the usage count of each of its tags (not below 0),
  // deletes its processing jobs, and deletes the item with its recognised text, notes,
  // revisions, memberships and tag assignments. Files are the caller's. Unknown id: notFound.
  void permanentlyDelete(const QUuid &id);

  // Deletes for good every item in Recently Deleted whose deletedDate is strictly before
  // `now` minus retentionDays calendar days in local time (a negative retention counts as the
  // default), most recently deleted first, one transaction per item. Returns the
  // managedRelPath of exactly the items it deleted, so their files can be removed; when a
  // step fails it stops there and reports the error beside the paths already collected.
  // Never throws StoreError.
  struct PurgeResult {
    QList<QString> removedPaths;
    std::optional<StoreError> error; // set when the purge stopped early
  };
  PurgeResult purgeExpired(std::int64_t retentionDays, const QDateTime &now);

  // The item's recognised text (Recognised-text records live and die with their item).
  std::optional<OCRResult> ocrResult(const QUuid &itemID) const;
  // The raw recognised text of every item that has a non-empty one, by item id; one query.
  QHash<QUuid, QString> recognisedTexts() const;
  // Stores a recognition result for the item: an existing result is overwritten in place and
  // keeps its id; otherwise `result` is inserted as the item's. A confidence that is not
  // finite is stored as 0 and flagged for review. Returns the stored result; notFound when the
  // item does not exist.
  OCRResult saveOCRResult(const QUuid &itemID, const OCRResult &result);

  // Appends a revision of the item's edited text; notFound when the item does not exist.
  TextRevision addRevision(const QUuid &itemID, const TextRevision &revision);
  QList<TextRevision> revisions(const QUuid &itemID) const; // oldest first

private:
  void touch(const QUuid &id, const std::function<void(ScreenshotItem &)> &change);
  void deleteWithinTransaction(const QUuid &id);

  PersistenceStack &stack_;
};

} // namespace quorvane
