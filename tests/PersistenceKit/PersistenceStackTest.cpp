#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ImportStateRepository.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/SchemaV1.h"
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/StoreCheckStamp.h"

#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <cstdio>
#include <functional>

#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvane;

namespace {

class PersistenceStackTest : public test::QuorvaneTest {
protected:
  QString storePath() const { return temp.path(QStringLiteral("store/Library.store")); }
  std::unique_ptr<PersistenceStack> openFile() {
    QDir().mkpath(temp.path(QStringLiteral("store")));
    return std::make_unique<PersistenceStack>(false, storePath());
  }
};

ScreenshotItem makeItem(const QString &hash) {
  const QDateTime when =
      QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00.123Z"), Qt::ISODateWithMs);
  return ScreenshotItem::create(
      newUuid(), QStringLiteral("shot.png"), QStringLiteral("/tmp/shot.png"),
      QStringLiteral("Originals/2024/03/X.png"), hash, 100, 10, 20, QStringLiteral("png"), when,
      when, QStringLiteral("Editor"), std::nullopt);
}

std::int64_t rowCount(PersistenceStack &stack, const QString &table) {
  auto s = stack.database().prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
  s.step();
  return s.int64(0);
}

} // namespace

TEST_F(PersistenceStackTest, InMemoryStoreCreatesNoFilesAndHasEveryTable) {
  PersistenceStack stack(true);
  EXPECT_TRUE(stack.isInMemory());
  EXPECT_FALSE(QDir(temp.dataHome() + QStringLiteral("/Quorvane")).exists());
  for (const QString &table : SchemaV1::models())
    EXPECT_EQ(rowCount(stack, table), 0) << table.toStdString();
  EXPECT_EQ(SchemaV1::models().size(), 14);
}

TEST_F(PersistenceStackTest, DefaultLocationIsCreatedUnderTheDataFolder) {
  const QString expected = temp.dataHome() + QStringLiteral("/Quorvane/Library.store");
  EXPECT_EQ(PersistenceStack::defaultStoreURL(), expected);
  PersistenceStack stack;
  EXPECT_EQ(stack.storePath(), expected);
  EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(PersistenceStackTest, FileStoreUsesWalFullSyncForeignKeysAndRecordsItsVersion) {
  auto stack = openFile();
  auto &db = stack->database();
  auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
  mode.step();
  EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
  auto fk = db.prepare(QStringLiteral("PRAGMA foreign_keys"));
  fk.step();
  EXPECT_EQ(fk.int64(0), 1);
  // Every commit reaches the disk before the files it stops referring to are removed.
  auto sync = db.prepare(QStringLiteral("PRAGMA synchronous"));
  sync.step();
  EXPECT_EQ(sync.int64(0), 2); // FULL
  auto meta = db.prepare(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'version'"));
  ASSERT_TRUE(meta.step());
  EXPECT_EQ(meta.text(0), QStringLiteral("1.0.0"));
  auto version = db.prepare(QStringLiteral("PRAGMA user_version"));
  version.step();
  EXPECT_EQ(version.int64(0), SchemaV1::userVersion);
}

TEST_F(PersistenceStackTest, ReopeningKeepsRecords) {
  const ScreenshotItem item = makeItem(QStringLiteral("abc"));
  {
    auto stack = openFile();
    stack->transaction([&] { Records::insert(stack->database(), item); });
  }
  auto stack = openFile();
  const auto found = Records::find<ScreenshotItem>(stack->database(), item.id);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, item);
}

TEST_F(PersistenceStackTest, ForeignOrNewerStoresAreRejectedAndLeftUntouched) {
  struct Case {
    const char *name;
    QByteArray bytes; // written as the file (empty: made with SQL below)
    QString sql;
  };
  const QList<Case> cases{
      {"not a database", QByteArray(4096, 'x'), QString()},
      {"newer version", QByteArray(), QStringLiteral("PRAGMA user_version = 2")},
      {"foreign database", QByteArray(), QStringLiteral("CREATE TABLE other (x INTEGER)")},
      {"wrong version text", QByteArray(),
       QStringLiteral("CREATE TABLE schema_meta (key TEXT PRIMARY KEY, value TEXT);"
                      "INSERT INTO schema_meta VALUES ('version', '2.0.0');"
                      "PRAGMA user_version = 1")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(storePath());
    QDir().mkpath(temp.path(QStringLiteral("store")));
    if (!c.bytes.isEmpty()) {
      QFile file(storePath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    } else {
      SqliteDatabase raw(storePath());
      raw.exec(c.sql);
    }
    QFile before(storePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    EXPECT_THROW(PersistenceStack(false, storePath()), StoreError);

    QFile after(storePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
  }
}

TEST_F(PersistenceStackTest, FailedTransactionLeavesNothingAndNestedScopesRollBackAlone) {
  PersistenceStack stack(true);
  auto &db = stack.database();
  const ScreenshotItem a = makeItem(QStringLiteral("a"));
  ScreenshotItem duplicateHash = makeItem(QStringLiteral("a"));

  EXPECT_THROW(stack.transaction([&] {
    Records::insert(db, a);
    Records::insert(db, duplicateHash); // UNIQUE contentHash
  }),
               StoreError);
  EXPECT_EQ(rowCount(stack, QStringLiteral("ScreenshotItem")), 0);
  EXPECT_FALSE(stack.inTransaction());

  stack.transaction([&] {
    Records::insert(db, a);
    try {
      stack.transaction([&] { Records::insert(db, duplicateHash); });
    } catch (const StoreError &error) {
      EXPECT_EQ(error.kind(), StoreError::Kind::constraint);
    }
  });
  EXPECT_EQ(rowCount(stack, QStringLiteral("ScreenshotItem")), 1);
}

// Another connection holding the write lock (another program on the store) refuses a write
// as busy once the wait asked for has passed; the same write goes through once it is let go.
TEST_F(PersistenceStackTest, AWriteRefusedForAnotherConnectionsLockIsBusy) {
  auto stack = openFile();
  EXPECT_EQ(stack->currentBusyWait(), PersistenceStack::busyWait);
  SqliteDatabase other(storePath(), false);
  other.exec(QStringLiteral("BEGIN IMMEDIATE"));
  stack->setBusyWait(std::chrono::milliseconds(25));
  const auto insert = [&](const QString &hash) {
    stack->transaction([&] { Records::insert(stack->database(), makeItem(hash)); });
  };
  QElapsedTimer waited;
  waited.start();
  try {
    insert(QStringLiteral("a"));
    ADD_FAILURE() << "written past another connection's lock";
  } catch (const StoreError &error) {
    EXPECT_TRUE(error.isBusy()) << error.message().toStdString();
  }
  // Far below the store's usual wait, which a loaded machine does not stretch this much.
  EXPECT_LT(waited.elapsed(), 2500);
  EXPECT_FALSE(stack->inTransaction());
  other.exec(QStringLiteral("COMMIT"));
  insert(QStringLiteral("a"));
  EXPECT_EQ(rowCount(*stack, QStringLiteral("ScreenshotItem")), 1);
  try {
    insert(QStringLiteral("a")); // the same content hash
    ADD_FAILURE() << "a duplicate was stored";
  } catch (const StoreError &error) {
    EXPECT_FALSE(error.isBusy());
  }
}

TEST_F(PersistenceStackTest, ChangedIsEmittedOncePerEventLoopTurn) {
  PersistenceStack stack(true);
  QCoreApplication::processEvents();
  QSignalSpy spy(&stack, &PersistenceStack::changed);
  stack.transaction([&] { Records::insert(stack.database(), makeItem(QStringLiteral("1"))); });
  stack.transaction([&] { Records::insert(stack.database(), makeItem(QStringLiteral("2"))); });
  EXPECT_EQ(spy.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_THROW(stack.transaction([&] { throw StoreError(StoreError::Kind::notFound, {}); }),
               StoreError);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 1);
}

// Views of the items compare the content version: the watcher's scan marks and the stored
// import queue, written at every start, must not make them query again; anything an item list
// may read must.
TEST_F(PersistenceStackTest, ContentVersionIgnoresBookkeepingWritesOnly) {
  auto stack = openFile();
  SettingsRepository settings(*stack);
  ImportStateRepository importState(*stack);
  const WatchedFolder folder =
      settings.addWatchedFolder(QStringLiteral("/home/me/Pictures"), QByteArray("mark"), false);
  ScreenshotItem item = makeItem(QStringLiteral("1"));
  item.watchedFolderID = folder.id;
  stack->transaction([&] { Records::insert(stack->database(), item); });
  stack->transaction([&] {
    stack->database().exec(QStringLiteral("INSERT INTO SavedSearch (id, name, queryText, "
                                          "filtersJSON, createdDate, sortOrder) VALUES "
                                          "('s1', 'Receipts', 'receipt', x'7b7d', 0, 0)"));
  });

  struct Case {
    const char *write;
    std::function<void()> run;
    bool moves;
  };
  const Case cases[] = {
      {"import queue saved", [&] { importState.saveQueue(QByteArray(R"([{"path":"/a"}])")); },
       false},
      {"scan marked",
       [&] {
         settings.updateWatchedFolder(
             folder.id, [](WatchedFolder &f) { f.lastScanDate = QDateTime::currentDateTimeUtc(); });
       },
       false},
      {"nothing written", [] {}, false},
      {"item titled",
       [&] {
         stack->database().exec(QStringLiteral("UPDATE ScreenshotItem SET title = 'Receipt'"));
       },
       true},
      // A table emptied in one statement is not reported row by row.
      {"saved searches emptied",
       [&] { stack->database().exec(QStringLiteral("DELETE FROM SavedSearch")); }, true},
      // Removing the folder clears the item's link to it through the foreign key.
      {"folder removed", [&] { settings.removeWatchedFolder(folder.id); }, true},
  };
  for (const Case &c : cases) {
    const std::int64_t before = stack->contentVersion();
    c.run();
    EXPECT_EQ(stack->contentVersion() != before, c.moves) << c.write;
  }
  // What was read inside a transaction that rolled back may show rows that never were.
  std::int64_t inside = 0;
  EXPECT_THROW(stack->transaction([&] {
    Records::insert(stack->database(), makeItem(QStringLiteral("2")));
    inside = stack->contentVersion();
    throw StoreError(StoreError::Kind::notFound, {});
  }),
               StoreError);
  EXPECT_NE(stack->contentVersion(), inside);

  auto link =
      stack->database().prepare(QStringLiteral("SELECT watchedFolderID FROM ScreenshotItem"));
  ASSERT_TRUE(link.step());
  EXPECT_TRUE(link.isNull(0));
}

// Views that follow the store row by row read the rows changed since they last looked; when the
// connection could not see every change, or the record no longer reaches back that far, it says
// it cannot tell.
TEST_F(PersistenceStackTest, RowChangesSinceAMarkAreToldOnlyWhenAllWereSeen) {
  auto stack = openFile();
  ImportStateRepository importState(*stack);
  using Change = PersistenceStack::RowChange;
  const auto rowid = [&](const QString &hash) {
    auto s = stack->database().prepare(
        QStringLiteral("SELECT rowid FROM ScreenshotItem WHERE contentHash = ?"));
    s.bindAll(hash);
    return s.step() ? s.int64(0) : -1;
  };

  const std::int64_t start = stack->changeMark();
  stack->transaction([&] { Records::insert(stack->database(), makeItem(QStringLiteral("1"))); });
  stack->transaction([&] {
    stack->database().exec(QStringLiteral("UPDATE ScreenshotItem SET title = 'Receipt'"));
  });
  importState.saveQueue(QByteArray(R"([{"path":"/a"}])")); // bookkeeping: not a content row
  const std::optional<QList<Change>> changes = stack->changesSince(start);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 2);
  EXPECT_EQ(changes->at(0).table, "ScreenshotItem");
  EXPECT_EQ(changes->at(0).operation, SQLITE_INSERT);
  EXPECT_EQ(changes->at(0).rowid, rowid(QStringLiteral("1")));
  EXPECT_EQ(changes->at(1).operation, SQLITE_UPDATE);
  EXPECT_EQ(changes->at(1).rowid, rowid(QStringLiteral("1")));
  const std::int64_t afterTitle = stack->changeMark();
  EXPECT_TRUE(stack->changesSince(afterTitle) && stack->changesSince(afterTitle)->isEmpty());

  // A table emptied in one statement passes no row through the hook.
  stack->transaction([&] {
    stack->database().exec(QStringLiteral("INSERT INTO SavedSearch (id, name, queryText, "
                                          "filtersJSON, createdDate, sortOrder) VALUES "
                                          "('s1', 'Receipts', 'receipt', x'7b7d', 0, 0)"));
  });
  stack->transaction([&] { stack->database().exec(QStringLiteral("DELETE FROM SavedSearch")); });
  EXPECT_FALSE(stack->changesSince(start));
  EXPECT_FALSE(stack->changesSince(afterTitle));
  const std::int64_t afterEmptied = stack->changeMark();
  stack->transaction([&] { Records::insert(stack->database(), makeItem(QStringLiteral("2"))); });
  ASSERT_TRUE(stack->changesSince(afterEmptied));
  EXPECT_EQ(stack->changesSince(afterEmptied)->size(), 1);

  // More changes than the record keeps: the mark before them is too far back.
  stack->transaction([&] {
    stack->database().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) INSERT INTO SavedSearch (id, name, queryText, filtersJSON, "
                       "createdDate, sortOrder) SELECT 'k' || i, 'n', 'q', x'7b7d', 0, i FROM n")
            .arg(PersistenceStack::keptChanges + 1));
  });
  EXPECT_FALSE(stack->changesSince(afterEmptied));
  const std::int64_t now = stack->changeMark();
  EXPECT_TRUE(stack->changesSince(now) && stack->changesSince(now)->isEmpty());
}

// A commit made without waiting for the disk is one transaction's: the store's commits go back
// to waiting for it afterwards, also when that transaction fails, and one inside another
// transaction is part of that one.
TEST_F(PersistenceStackTest, ACommitSyncedLaterLeavesEveryOtherCommitSynced) {
  auto stack = openFile();
  const auto synchronous = [&] {
    auto s = stack->database().prepare(QStringLiteral("PRAGMA synchronous"));
    s.step();
    return s.int64(0);
  };
  constexpr std::int64_t full = 2, normal = 1;
  std::int64_t inside = -1;
  stack->transactionSyncedLater([&] {
    inside = synchronous();
    Records::insert(stack->database(), makeItem(QStringLiteral("1")));
  });
  EXPECT_EQ(inside, normal);
  EXPECT_EQ(synchronous(), full);
  EXPECT_THROW(stack->transactionSyncedLater([&] {
    Records::insert(stack->database(), makeItem(QStringLiteral("2")));
    throw StoreError(StoreError::Kind::notFound, {});
  }),
               StoreError);
  EXPECT_EQ(synchronous(), full);
  EXPECT_EQ(rowCount(*stack, QStringLiteral("ScreenshotItem")), 1);
  stack->transaction([&] {
    stack->transactionSyncedLater([&] { inside = synchronous(); });
    Records::insert(stack->database(), makeItem(QStringLiteral("3")));
  });
  EXPECT_EQ(inside, full);
  EXPECT_EQ(synchronous(), full);
  EXPECT_EQ(rowCount(*stack, QStringLiteral("ScreenshotItem")), 2);
}

TEST_F(PersistenceStackTest, UnopenablePathsFailWithoutCreatingAnything) {
  const QString missingFolder = temp.path(QStringLiteral("absent/Library.store"));
  try {
    PersistenceStack stack(false, missingFolder);
    ADD_FAILURE() << "opened a store in a missing folder";
  } catch (const StoreError &error) {
    EXPECT_EQ(error.kind(), StoreError::Kind::openFailed);
  }
  EXPECT_FALSE(QDir(temp.path(QStringLiteral("absent"))).exists());
  // An explicit path never consults or creates the default location.
  EXPECT_FALSE(QDir(temp.dataHome() + QStringLiteral("/Quorvane")).exists());

  const QString folderInTheWay = temp.path(QStringLiteral("folder.store"));
  QDir().mkpath(folderInTheWay);
  EXPECT_THROW(PersistenceStack(false, folderInTheWay), StoreError);
  EXPECT_TRUE(QFileInfo(folderInTheWay).isDir());
}

namespace {

// Runs `scenario` in a child process as a user whom file permissions stop (root is not
// stopped by them: a root test drops to "nobody" in the child, in a folder that user owns).
// The child's exit code: 0 when the scenario returned true.
int runAsOrdinaryUser(const QString &folder, const std::function<bool()> &scenario) {
  const struct passwd *nobody = ::getpwnam("nobody");
  if (::geteuid() == 0) {
    if (!nobody)
      return -1;
    // Every folder on the way must be passable for that user.
    for (QString path = folder; path != QStringLiteral("/") && !path.isEmpty();
         path = QFileInfo(path).absolutePath()) {
      if (path == folder)
        ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid);
      else if (QFileInfo(path).permissions() & QFileDevice::ExeOther)
        continue;
      else
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                             ::setuid(nobody->pw_uid) != 0))
      ::_exit(3);
    bool ok = false;
    try {
      ok = scenario();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace

TEST_F(PersistenceStackTest, JournalFilesLeftReadOnlyByAReadOnlyStoreAreRepairedAtOpen) {
  const QString folder = temp.path(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString store = folder + QStringLiteral("/Library.store");
  const QByteArray storeName = QFile::encodeName(store);
  const int code = runAsOrdinaryUser(folder, [&] {
    {
      PersistenceStack(false, store).transaction([]() {});
    }
    // The user makes the store read-only; a run reads it and ends.
    ::chmod(storeName.constData(), 0444);
    {
      PersistenceStack readOnly(false, store);
      try {
        readOnly.transaction([&] { Records::insert(readOnly.database(), makeItem("ro")); });
        return false; // the store was not read-only after all
      } catch (const StoreError &) {
      }
    }
    if (QFileInfo(store + QStringLiteral("-shm")).isWritable())
      return false; // nothing left behind to repair
    // The user fixes the permission: the next run writes again.
    ::chmod(storeName.constData(), 0644);
    PersistenceStack fixed(false, store);
    fixed.transaction([&] { Records::insert(fixed.database(), makeItem("after")); });
    return rowCount(fixed, QStringLiteral("ScreenshotItem")) == 1;
  });
  EXPECT_EQ(code, 0) << "1: a write failed after the store was made writable again";
}

namespace {

QStringList laterIndexesIn(SqliteDatabase &db) {
  QStringList found;
  for (const SchemaV1::Index &index : SchemaV1::laterIndexes()) {
    auto row = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = ?"));
    row.bindAll(index.name);
    if (row.step())
      found << index.name;
  }
  return found;
}

// As a build from before those indexes left the store.
void dropLaterIndexes(const QString &path) {
  SqliteDatabase raw(path);
  for (const SchemaV1::Index &index : SchemaV1::laterIndexes())
    raw.exec(QStringLiteral("DROP INDEX ") + index.name);
}

} // namespace

// Indexes added since a store was written are made when it is opened; its items read as before,
// and a store that cannot be written opens without them.
TEST_F(PersistenceStackTest, AStoreWithoutTheLaterIndexesGainsThemAtOpen) {
  QStringList all;
  for (const SchemaV1::Index &index : SchemaV1::laterIndexes())
    all << index.name;
  ASSERT_FALSE(all.isEmpty());
  const ScreenshotItem item = makeItem(QStringLiteral("abc"));
  {
    auto stack = openFile();
    EXPECT_EQ(laterIndexesIn(stack->database()), all) << "a new store has them from the start";
    stack->transaction([&] { Records::insert(stack->database(), item); });
  }
  dropLaterIndexes(storePath());
  {
    auto stack = openFile();
    EXPECT_EQ(laterIndexesIn(stack->database()), all);
    EXPECT_EQ(Records::find<ScreenshotItem>(stack->database(), item.id), item);
    auto check = stack->database().prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
  }

  const QString folder = temp.path(QStringLiteral("store"));
  const QByteArray storeName = QFile::encodeName(storePath());
  dropLaterIndexes(storePath());
  const int code = runAsOrdinaryUser(folder, [&] {
    ::chmod(storeName.constData(), 0444);
    PersistenceStack readOnly(false, storePath());
    const bool read = Records::find<ScreenshotItem>(readOnly.database(), item.id) == item;
    return read && laterIndexesIn(readOnly.database()).isEmpty();
  });
  EXPECT_EQ(code, 0) << "1: the read-only store did not open, read or stay as it was";
}

namespace {

// A store of a few dozen pages, closed; its last page is one that only a query of the items
// reads, so opening finds damage there only by checking the whole file.
void writeItems(PersistenceStack &stack, int count) {
  stack.transaction([&] {
    for (int i = 0; i < count; ++i)
      Records::insert(stack.database(), makeItem(QStringLiteral("hash-%1").arg(i)));
  });
}

void overwriteLastPage(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 pageSize = 4096;
  ASSERT_GT(file.size(), 8 * pageSize);
  ASSERT_TRUE(file.seek(file.size() - pageSize));
  QByteArray page(pageSize, '\0');
  for (qint64 i = 0; i < pageSize; ++i)
    page[i] = char((i * 7919 + 0x42) % 251);
  ASSERT_EQ(file.write(page), pageSize);
}

timespec modified(const QString &path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_mtim;
}

} // namespace

// The whole-file check runs as the store closes; the next open skips it only while the file is
// exactly as checked. Each case changes the file right after the close, as another program
// could.
TEST_F(PersistenceStackTest, AStoreCheckedAtItsCloseIsNotCheckedAgainUntilItChanges) {
  struct Case {
    const char *name;
    std::function<void(const QString &)> change;
    bool damaged;       // the open must fail
    bool checkedAtOpen; // when it opens
  };
  const QList<Case> cases{
      {"untouched", [](const QString &) {}, false, false},
      {"a page overwritten at once", overwriteLastPage, true, true},
      {"a page overwritten and the modification time put back",
       [](const QString &path) {
         const timespec before = modified(path);
         overwriteLastPage(path);
         const timespec times[2] = {before, before};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
       },
       true, true},
      {"replaced by a copy of itself",
       [](const QString &path) {
         ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
         ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".copy")).constData(),
                            QFile::encodeName(path).constData()),
                   0);
       },
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(temp.path(QStringLiteral("store"))).removeRecursively();
    {
      auto stack = openFile();
      writeItems(*stack, 300);
    }
    ASSERT_TRUE(QFile::exists(StoreCheckStamp::pathFor(storePath())));
    ASSERT_FALSE(QFile::exists(storePath() + QStringLiteral("-wal")));
    c.change(storePath());
    if (c.damaged) {
      try {
        PersistenceStack stack(false, storePath());
        ADD_FAILURE() << "a damaged store opened";
      } catch (const StoreError &error) {
        EXPECT_EQ(error.sqliteCode(), SQLITE_CORRUPT);
      }
      continue;
    }
    auto stack = openFile();
    EXPECT_EQ(stack->checkedAtOpen(), c.checkedAtOpen);
    EXPECT_EQ(rowCount(*stack, QStringLiteral("ScreenshotItem")), 300);
    // The stamp spoke for that one open: a run that ends without closing leaves the next open
    // to check.
    EXPECT_FALSE(QFile::exists(StoreCheckStamp::pathFor(storePath())));
  }
}

// A close that cannot vouch for the file leaves no stamp: another connection still reading (its
// journal stays), or a file that fails the check.
TEST_F(PersistenceStackTest, ACloseThatCannotVouchForTheFileLeavesTheNextOpenToCheckIt) {
  {
    auto stack = openFile();
    writeItems(*stack, 300);
    SqliteDatabase reader = PersistenceStack::openReader(storePath());
    auto read = reader.prepare(QStringLiteral("SELECT COUNT(*) FROM ScreenshotItem"));
    ASSERT_TRUE(read.step());
    stack.reset();
    EXPECT_FALSE(QFile::exists(StoreCheckStamp::pathFor(storePath())));
  }
  {
    auto stack = openFile();
    EXPECT_TRUE(stack->checkedAtOpen());
    // Damaged while open, in a page the connection does not write back.
    overwriteLastPage(storePath());
  }
  EXPECT_FALSE(QFile::exists(StoreCheckStamp::pathFor(storePath())));
  EXPECT_THROW(PersistenceStack(false, storePath()), StoreError);
}
