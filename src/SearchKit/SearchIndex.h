#pragma once

#include "SearchKit/SearchEntry.h"
#include "SearchKit/SearchIndexError.h"
#include "SearchKit/SearchIndexFile.h"
#include "SearchKit/SearchIndexQuery.h"
#include "SearchKit/SearchIndexWriter.h"
#include "SearchKit/SearchRankLengths.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace quorvane {

// Full-text index of the library in its own SQLite file ("SearchIndex.sqlite").
//
// Every operation runs on the index's serial executor: one thread that opened the connection
// and is the only one to use it, so statements of different operations never interleave.
// Callers get a QFuture; failures arrive as SearchIndexError through the future.
//
// The file is derived from the library, so a damaged one is not repaired but replaced: when a
// statement reports corruption, or the opening check (see checkAtOpening) finds the file damaged,
// the file is set aside (SearchIndex.sqlite.damaged), an empty one takes its place and the index
// counts as rebuilding until the owner's next rebuild() has filled it. A file of another
// version is emptied at opening and counts as rebuilding in the same way. Meanwhile search
// answers with no hits at once instead of waiting.
//
// Texts of three or more characters get the rows and order of one bm25 statement over the
// text table; a single term of one or two characters ranks over the labels (title, summary,
// notes, tags, project, category) first, and over the whole text when fewer labels match than
// the limit.
class SearchIndex : public QObject {
  Q_OBJECT

public:
  static constexpr int schemaVersion = SearchIndexFile::schemaVersion;
  // A search for one term of at most this many characters ranks the labels first.
  static constexpr int shortPrefixLength = 2;

  // When the opening check of the whole file (and the loading of what upserts and ranking
  // keep in memory) is queued.
  enum class OpeningCheck { Queued, WhenAsked };

  // Opens (creating when missing) the database and brings it to the current schema.
  // Blocks until the executor has done so. Throws SearchIndexError.
  // With OpeningCheck::WhenAsked the check waits for checkAtOpening(): on a large file it
  // costs about a second of a core, which a start-up may want to spend later. Operations
  // queued before it work as they would on a file whose rows are not loaded yet.
  explicit SearchIndex(const QString &path, OpeningCheck check = OpeningCheck::Queued);
  // The same on SQLite's private in-memory database.
  static std::unique_ptr<SearchIndex> inMemory();
  ~SearchIndex();

  SearchIndex(const SearchIndex &) = delete;
  SearchIndex &operator=(const SearchIndex &) = delete;

  // Replaces the entry's row (one transaction).
  QFuture<void> upsert(const SearchEntry &entry);
  // Deletes the rows of the id; none is no error.
  QFuture<void> remove(const QUuid &id);
  // Empties the index and writes the entries in order (one transaction).
  QFuture<void> rebuild(const QList<SearchEntry> &entries);
  QFuture<qint64> count();
  // The modification date (milliseconds since the epoch) each entry was made from, by id.
  QFuture<QHash<QUuid, qint64>> entryDates();
  // At most limit hits, best first.
  QFuture<QList<SearchHit>> search(const QString &text, int limit);
  // As search, but the executor skips it (the future is cancelled) when a newer searchLatest
  // call was made before it started: a search field only needs the latest text's answer.
  QFuture<QList<SearchHit>> searchLatest(const QString &text, int limit);

  // Gives back what the connection holds for speed alone once the index is idle: its page
  // cache, and the mapping of the file, whose touched pages count as the process's memory.
  // Both come back as the next operation needs them.
  QFuture<void> releaseMemory();

  // The MATCH expression for the user's text: every term as a quoted prefix; nullopt when the
  // text holds no term.
  static std::optional<QString> ftsQuery(const QString &text);

  // The rowid an item's row is stored under (its id's first 8 bytes as a signed integer).
  static qint64 rowidFor(const QUuid &id);

  // Queues the opening check (once; later calls do nothing) ahead of what is asked after it.
  // Damage it finds sets rebuilding() without the damaged() signal: the owner's next look at
  // rebuilding() sees it.
  void checkAtOpening();

  // True from the moment a damaged file was replaced (or one of another version emptied)
  // until a rebuild() has finished.
  bool rebuilding() const { return rebuilding_.load(); }
  // Where a damaged file is moved to (one is kept, replacing an older one).
  static QString setAsidePath(const QString &path);

signals:
  // Both come from the index's own thread.
  void rebuildingChanged();
  // The file was found damaged and replaced by an empty one: rebuild it from the library.
  void damaged();

private:
  struct Tag {};
  SearchIndex(Tag, const QString &path, OpeningCheck check);

  template <typename F> auto onExecutor(F &&work);

  SearchIndexFile::Hooks fileHooks();
  static QFuture<QList<SearchHit>> noHits();
  void setRebuilding(bool rebuilding);
  QList<SearchHit> runSearch(const QString &text, int limit);

  QThreadPool executor_;
  // Used on the executor thread only.
  SearchIndexFile file_;
  SearchRankLengths lengths_;
  SearchIndexWriter writer_;
  SearchIndexQuery query_;
  std::atomic<bool> rebuilding_{false};
  bool openingChecked_ = false;    // the owner's thread
  bool checkingAtOpening_ = false; // the executor thread
  std::atomic<quint64> searchGeneration_{0};
};

} // namespace quorvane
