#pragma once

#include "PersistenceKit/ScreenshotItem.h"
#include "SearchKit/SearchEntry.h"
#include "SearchKit/SearchIndex.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace quorvane {

class AppServices;
class OrganizationRepository;
class PersistenceStack;
class SqliteDatabase;
class ScreenshotRepository;

// Keeps the full-text index in step with the library: opens it (a file that cannot be opened
// is removed and made afresh), writes an item's entry when it changes, catches up at start on
// what a lost write left behind, rebuilds a damaged index, and searches. Main thread only.
class SearchIndexUpkeep : public QObject {
  Q_OBJECT
  Q_PROPERTY(
      bool searchIndexRebuilding READ searchIndexRebuilding NOTIFY searchIndexRebuildingChanged)

public:
  static constexpr int searchLimit = 200;

  // Reads of every item run on `readers`, each over a connection of its own, and stop early
  // once `leaving` is set. Throws SearchIndexError when the index cannot be opened even after
  // its file was recreated.
  SearchIndexUpkeep(AppServices &hub, PersistenceStack &stack, ScreenshotRepository &screenshots,
                    OrganizationRepository &organization, QThreadPool &readers,
                    std::shared_ptr<std::atomic_bool> leaving, const QString &path,
                    QObject *parent = nullptr);

  SearchIndex &index() { return *searchIndex_; }
  SearchEntry searchEntry(const ScreenshotItem &item) const;
  QFuture<void> reindex(const ScreenshotItem &item); // finishes once the index took it
  void reindexSoon(const ScreenshotItem &item);      // returns at once
  void removeFromIndex(const QList<QUuid> &ids);
  // At start: rebuilds an empty or replaced index, else makes again the entries a lost write
  // left missing or older than their items. From then on a file found damaged is rebuilt at
  // once (before, the start-up's own run refills it).
  QFuture<void> rebuildIndexIfNeeded();
  QFuture<QList<SearchHit>> search(const QString &text); // never fails; at most searchLimit
  // While a damaged index is rebuilt from the library, search finds nothing.
  bool searchIndexRebuilding() const { return searchIndex_->rebuilding(); }
  std::optional<QString> categoryName(const std::optional<QUuid> &categoryID) const;

signals:
  void searchIndexRebuildingChanged();

private:
  void openSearchIndex(const QString &path);
  void watchSearchIndex();
  QFuture<void> rebuildIndexFromStore();
  QFuture<void> catchUpIndex();
  SearchEntry searchEntry(const ScreenshotItem &item,
                          const QHash<QUuid, QString> &categories) const;
  // What an entry holds beside the item's own fields.
  struct EntryTexts {
    QString ocr;
    QStringList notes;
    QStringList tags;
    QStringList projects;
  };
  static SearchEntry searchEntry(const ScreenshotItem &item, EntryTexts texts,
                                 const QHash<QUuid, QString> &categories);
  // Every live item's entry over `db`, on any thread; none once `leaving` is set. Throws
  // StoreError.
  static std::optional<QList<SearchEntry>> readAllEntries(SqliteDatabase &db,
                                                          const std::atomic_bool &leaving);
  // While a rebuild reads the library: the last write of each item to the index (none: its
  // removal), made again once the rebuild is in.
  void noteWrite(const QUuid &id, const std::optional<SearchEntry> &entry);
  QHash<QUuid, QString> categoryNames() const;
  QList<ScreenshotItem> items(const QList<QUuid> &ids) const;

  // What the index misses of the library: items to index again, entries to remove.
  struct IndexLag {
    QList<QUuid> stale;
    QList<QUuid> gone;
  };
  // Items made again in the index a slice at a time, one slice per turn of the event loop.
  struct Remaking {
    QList<QUuid> stale;
    qsizetype done = 0;
    QHash<QUuid, QString> categories;
    QPromise<void> finished;
  };
  static constexpr qsizetype remakeSlice = 50;
  void remakeSliceOf(const std::shared_ptr<Remaking> &remaking);

  AppServices &hub_;
  PersistenceStack &stack_;
  ScreenshotRepository *screenshots_;
  OrganizationRepository *organization_;
  QThreadPool &readers_;
  std::shared_ptr<std::atomic_bool> leaving_;
  std::unique_ptr<SearchIndex> searchIndex_;
  bool startupRan_ = false; // the start-up task asked for its first check
  int rebuildReads_ = 0;
  QHash<QUuid, std::optional<SearchEntry>> writtenDuringRead_;
};

} // namespace quorvane
