#pragma once

#include "AppSettingsRecord.h"
#include "Category.h"
#include "Note.h"
#include "OCRResult.h"
#include "PersistenceStack.h"
#include "ProcessingJob.h"
#include "Project.h"
#include "ProjectMembership.h"
#include "SavedSearch.h"
#include "ScreenshotItem.h"
#include "ScreenshotStack.h"
#include "Sqlite.h"
#include "Tag.h"
#include "TagAssignment.h"
#include "TextRevision.h"
#include "WatchedFolder.h"

#include "QuorvaneCore/Uuid.h"

#include <QStringList>

#include <optional>
#include <tuple>
#include <type_traits>

namespace quorvane {

// Row <-> struct mapping for every record type, built from one list of (column, member)
// pairs per type, so column lists, reads and binds can never drift apart. The first pair
// is the primary key. Repositories use the generic operations in namespace Records.

template <typename R, typename T> struct Field {
  const char *name;
  T R::*member;
};
template <typename R, typename T> constexpr Field<R, T> field(const char *name, T R::*member) {
  return {name, member};
}

template <typename R> struct RecordTraits;

template <> struct RecordTraits<ScreenshotItem> {
  using R = ScreenshotItem;
  static constexpr const char *table = "ScreenshotItem";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("originalFilename", &R::originalFilename),
      field("originalSourcePath", &R::originalSourcePath),
      field("managedRelPath", &R::managedRelPath), field("thumbnailRelPath", &R::thumbnailRelPath),
      field("contentHash", &R::contentHash), field("perceptualHash", &R::perceptualHash),
      field("fileSize", &R::fileSize), field("width", &R::width), field("height", &R::height),
      field("fileType", &R::fileType), field("captureDate", &R::captureDate),
      field("importDate", &R::importDate), field("modifiedDate", &R::modifiedDate),
      field("sourceAppName", &R::sourceAppName), field("sourceBundleID", &R::sourceBundleID),
      field("sourceWindowTitle", &R::sourceWindowTitle), field("sourceDomain", &R::sourceDomain),
      field("sourceProvenanceRaw", &R::sourceProvenanceRaw),
      field("inboxStateRaw", &R::inboxStateRaw), field("isFavorite", &R::isFavorite),
      field("deletedDate", &R::deletedDate), field("archiveDate", &R::archiveDate),
      field("lastViewedDate", &R::lastViewedDate), field("viewCount", &R::viewCount),
      field("retentionPolicyRaw", &R::retentionPolicyRaw), field("title", &R::title),
      field("titleProvenanceRaw", &R::titleProvenanceRaw), field("summary", &R::summary),
      field("summaryProvenanceRaw", &R::summaryProvenanceRaw),
      field("detailedDescription", &R::detailedDescription),
      field("markdownText", &R::markdownText), field("markdownModeRaw", &R::markdownModeRaw),
      field("userEditedMarkdown", &R::userEditedMarkdown), field("containsCode", &R::containsCode),
      field("containsTable", &R::containsTable),
      field("containsConversation", &R::containsConversation),
      field("containsURL", &R::containsURL), field("containsPrice", &R::containsPrice),
      field("containsDate", &R::containsDate), field("ocrStatusRaw", &R::ocrStatusRaw),
      field("markdownStatusRaw", &R::markdownStatusRaw), field("aiStatusRaw", &R::aiStatusRaw),
      field("duplicateOfID", &R::duplicateOfID), field("stackOrder", &R::stackOrder),
      field("stackID", &R::stackID), field("categoryID", &R::categoryID),
      field("watchedFolderID", &R::watchedFolderID));
};

template <> struct RecordTraits<OCRResult> {
  using R = OCRResult;
  static constexpr const char *table = "OCRResult";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("screenshotID", &R::screenshotID), field("rawText", &R::rawText),
      field("blocksJSON", &R::blocksJSON), field("detectedLanguages", &R::detectedLanguages),
      field("meanConfidence", &R::meanConfidence), field("engineVersion", &R::engineVersion),
      field("processedDate", &R::processedDate), field("needsReview", &R::needsReview),
      field("cleanText", &R::cleanText));
};

template <> struct RecordTraits<TextRevision> {
  using R = TextRevision;
  static constexpr const char *table = "TextRevision";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("screenshotID", &R::screenshotID), field("kind", &R::kind),
      field("content", &R::content), field("createdDate", &R::createdDate));
};

template <> struct RecordTraits<Project> {
  using R = Project;
  static constexpr const char *table = "Project";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("name", &R::name), field("detail", &R::detail),
      field("icon", &R::icon), field("colorName", &R::colorName),
      field("createdDate", &R::createdDate), field("modifiedDate", &R::modifiedDate),
      field("sortOrder", &R::sortOrder), field("isArchived", &R::isArchived));
};

template <> struct RecordTraits<ProjectMembership> {
  using R = ProjectMembership;
  static constexpr const char *table = "ProjectMembership";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("screenshotID", &R::screenshotID),
                      field("projectID", &R::projectID), field("addedDate", &R::addedDate),
                      field("sortOrder", &R::sortOrder));
};

template <> struct RecordTraits<Category> {
  using R = Category;
  static constexpr const char *table = "Category";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("name", &R::name), field("icon", &R::icon),
                      field("isSystem", &R::isSystem), field("isArchived", &R::isArchived),
                      field("createdDate", &R::createdDate));
};

template <> struct RecordTraits<Tag> {
  using R = Tag;
  static constexpr const char *table = "Tag";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("name", &R::name),
                      field("createdDate", &R::createdDate), field("usageCount", &R::usageCount));
};

template <> struct RecordTraits<TagAssignment> {
  using R = TagAssignment;
  static constexpr const char *table = "TagAssignment";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("screenshotID", &R::screenshotID),
                      field("tagID", &R::tagID), field("addedDate", &R::addedDate));
};

template <> struct RecordTraits<ScreenshotStack> {
  using R = ScreenshotStack;
  static constexpr const char *table = "ScreenshotStack";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("title", &R::title), field("summary", &R::summary),
      field("combinedMarkdown", &R::combinedMarkdown), field("createdDate", &R::createdDate),
      field("modifiedDate", &R::modifiedDate), field("sortOrder", &R::sortOrder),
      field("sourceType", &R::sourceType), field("state", &R::state));
};

template <> struct RecordTraits<Note> {
  using R = Note;
  static constexpr const char *table = "Note";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("screenshotID", &R::screenshotID), field("content", &R::content),
      field("noteType", &R::noteType), field("createdDate", &R::createdDate),
      field("modifiedDate", &R::modifiedDate));
};

template <> struct RecordTraits<ProcessingJob> {
  using R = ProcessingJob;
  static constexpr const char *table = "ProcessingJob";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id), field("screenshotID", &R::screenshotID),
      field("jobTypeRaw", &R::jobTypeRaw), field("statusRaw", &R::statusRaw),
      field("attemptCount", &R::attemptCount), field("maxAttempts", &R::maxAttempts),
      field("createdDate", &R::createdDate), field("startedDate", &R::startedDate),
      field("completedDate", &R::completedDate), field("errorMessage", &R::errorMessage),
      field("provider", &R::provider), field("model", &R::model),
      field("estimatedCost", &R::estimatedCost));
};

template <> struct RecordTraits<WatchedFolder> {
  using R = WatchedFolder;
  static constexpr const char *table = "WatchedFolder";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("displayPath", &R::displayPath),
                      field("bookmarkData", &R::bookmarkData), field("isActive", &R::isActive),
                      field("addedDate", &R::addedDate), field("lastScanDate", &R::lastScanDate),
                      field("importExistingOnAdd", &R::importExistingOnAdd));
};

template <> struct RecordTraits<SavedSearch> {
  using R = SavedSearch;
  static constexpr const char *table = "SavedSearch";
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id), field("name", &R::name),
                      field("queryText", &R::queryText), field("filtersJSON", &R::filtersJSON),
                      field("createdDate", &R::createdDate), field("sortOrder", &R::sortOrder));
};

template <> struct RecordTraits<AppSettingsRecord> {
  using R = AppSettingsRecord;
  static constexpr const char *table = "AppSettingsRecord";
  static constexpr auto fields = std::make_tuple(field("key", &R::key), field("data", &R::data),
                                                 field("modifiedDate", &R::modifiedDate));
};

namespace Records {

template <typename R> constexpr std::size_t fieldCount() {
  return std::tuple_size_v<std::decay_t<decltype(RecordTraits<R>::fields)>>;
}

// Type of the primary key (QUuid, or QString for AppSettingsRecord).
template <typename R>
using KeyType =
    std::decay_t<decltype(std::declval<R>().*(std::get<0>(RecordTraits<R>::fields).member))>;

template <typename R> QString table() {
  return QString::fromLatin1(RecordTraits<R>::table);
}
template <typename R> QString keyColumn() {
  return QString::fromLatin1(std::get<0>(RecordTraits<R>::fields).name);
}
template <typename R> const KeyType<R> &keyOf(const R &record) {
  return record.*(std::get<0>(RecordTraits<R>::fields).member);
}

// "id, name, ..." in stored order; with an alias, "p.id, p.name, ..." for joins.
template <typename R> QString columns(const QString &alias = QString()) {
  QStringList names;
  std::apply(
      [&](const auto &...f) {
        ((names << (alias.isEmpty() ? QString::fromLatin1(f.name)
                                    : alias + QLatin1Char('.') + QString::fromLatin1(f.name))),
         ...);
      },
      RecordTraits<R>::fields);
  return names.join(QStringLiteral(", "));
}

// Reads one record from the current row, starting at `first` (0-based).
template <typename R> R read(const SqliteStatement &row, int first = 0) {
  R record{};
  int column = first;
  std::apply(
      [&](const auto &...f) {
        ((record.*(f.member) = row.get<std::decay_t<decltype(record.*(f.member))>>(column++)), ...);
      },
      RecordTraits<R>::fields);
  return record;
}

// Binds every field to parameters first, first+1, ...; returns the next free index.
template <typename R> int bind(SqliteStatement &statement, const R &record, int first = 1) {
  int index = first;
  std::apply([&](const auto &...f) { ((statement.bind(index++, record.*(f.member))), ...); },
             RecordTraits<R>::fields);
  return index;
}

// SELECT <columns> FROM <table>, ready for a WHERE / ORDER BY tail.
template <typename R> QString select() {
  static const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns<R>(), table<R>());
  return sql;
}

template <typename R> void insert(SqliteDatabase &db, const R &record) {
  static const QString sql = [] {
    QStringList marks;
    for (std::size_t i = 0; i < fieldCount<R>(); ++i)
      marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table<R>(), columns<R>(), marks.join(QStringLiteral(", ")));
  }();
  auto statement = db.prepare(sql);
  bind(statement, record);
  statement.run();
}

// Writes every field of an existing record (found by its key). Throws StoreError(notFound)
// when no row has that key.
template <typename R> void update(SqliteDatabase &db, const R &record) {
  static const QString sql = [] {
    QStringList sets;
    std::apply(
        [&](const auto &...f) {
          ((sets << QString::fromLatin1(f.name) + QStringLiteral(" = ?")), ...);
        },
        RecordTraits<R>::fields);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(table<R>(), sets.join(QStringLiteral(", ")), keyColumn<R>());
  }();
  auto statement = db.prepare(sql);
  const int next = bind(statement, record);
  statement.bind(next, keyOf(record));
  statement.run();
  if (db.changes() == 0) {
    // The message shows the detail: an id, never the table's English name.
    if constexpr (std::is_same_v<KeyType<R>, QUuid>)
      throw StoreError(StoreError::Kind::notFound, uuidString(keyOf(record)));
    else
      throw StoreError(StoreError::Kind::notFound, QString());
  }
}

// Deletes by key; the delete rules of the schema apply. Returns whether a row was deleted.
template <typename R> bool remove(SqliteDatabase &db, const KeyType<R> &key) {
  auto statement =
      db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table<R>(), keyColumn<R>()));
  statement.bind(1, key);
  statement.run();
  return db.changes() > 0;
}

// Every record matching `tail` ("WHERE ... ORDER BY ..."; may be empty), whose ? are bound
// to args in order.
template <typename R, typename... Args>
QList<R> fetch(SqliteDatabase &db, const QString &tail, const Args &...args) {
  auto statement = db.prepare(select<R>() + QLatin1Char(' ') + tail);
  statement.bindAll(args...);
  QList<R> out;
  while (statement.step())
    out.append(read<R>(statement));
  return out;
}

// The first record matching `tail` (LIMIT 1 is appended), or none.
template <typename R, typename... Args>
std::optional<R> fetchOne(SqliteDatabase &db, const QString &tail, const Args &...args) {
  auto statement = db.prepare(select<R>() + QLatin1Char(' ') + tail + QStringLiteral(" LIMIT 1"));
  statement.bindAll(args...);
  if (statement.step())
    return read<R>(statement);
  return std::nullopt;
}

template <typename R> std::optional<R> find(SqliteDatabase &db, const KeyType<R> &key) {
  return fetchOne<R>(db, QStringLiteral("WHERE %1 = ?").arg(keyColumn<R>()), key);
}

template <typename R, typename... Args>
std::int64_t count(SqliteDatabase &db, const QString &tail, const Args &...args) {
  auto statement = db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table<R>(), tail));
  statement.bindAll(args...);
  statement.step();
  return statement.int64(0);
}

// Read-modify-write of one record in one transaction: reads it by key, applies mutator and
// writes it back; the key cannot be changed. Returns the stored record, or none (nothing
// written) when no record has that key. A mutator or write that throws leaves the store
// unchanged.
template <typename R, typename F>
std::optional<R> modify(PersistenceStack &stack, const KeyType<R> &key, F &&mutator) {
  return stack.transaction([&]() -> std::optional<R> {
    SqliteDatabase &db = stack.database();
    auto record = find<R>(db, key);
    if (!record)
      return std::nullopt;
    mutator(*record);
    (*record).*(std::get<0>(RecordTraits<R>::fields).member) = key;
    update(db, *record);
    return record;
  });
}

} // namespace Records
} // namespace quorvane
