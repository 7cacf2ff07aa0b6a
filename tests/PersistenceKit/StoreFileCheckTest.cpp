// The store's whole-file check run after opening, on a thread of its own: a damaged file
// opens, but nothing is written to it.
#include "PersistenceKit/Category.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/StoreCheckStamp.h"

#include "EventLoop.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sqlite3.h>

using namespace quorvane;

namespace {

class StoreFileCheckTest : public test::QuorvaneTest {
protected:
  QString storePath() const { return temp.path(QStringLiteral("store/Library.store")); }

  // A store of a few hundred items, closed as the app closes it (stamped as checked).
  void makeStore() {
    QDir(temp.path(QStringLiteral("store"))).removeRecursively();
    QDir().mkpath(temp.path(QStringLiteral("store")));
    PersistenceStack stack(false, storePath());
    stack.transaction([&] {
      for (int i = 0; i < 300; ++i)
        Records::insert(stack.database(), item(QStringLiteral("hash-%1").arg(i)));
    });
  }

  QByteArray bytes() const {
    QFile file(storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  std::unique_ptr<PersistenceStack> openDeferred() {
    return std::make_unique<PersistenceStack>(false, storePath(), nullptr,
                                              PersistenceStack::FileCheck::Deferred);
  }

  static ScreenshotItem item(const QString &hash) {
    const QDateTime when = QDateTime::currentDateTimeUtc();
    return ScreenshotItem::create(newUuid(), QStringLiteral("shot.png"), std::nullopt,
                                  QStringLiteral("Originals/X.png"), hash, 100, 10, 20,
                                  QStringLiteral("png"), when, when, std::nullopt, std::nullopt);
  }
};

// Another program's change: a page of the table overwritten, or the file replaced by a copy
// of itself (sound, but no longer the file that was checked).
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

void replaceByCopy(const QString &path) {
  ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
  QFile::remove(path);
  ASSERT_TRUE(QFile::rename(path + QStringLiteral(".copy"), path));
}

} // namespace

// Whether the check was started when the window came up or not at all, the first commit that
// changes a row has its verdict first: a sound file takes the write, a damaged one refuses it
// (and every later one), says so once, and keeps every byte. A commit that changes nothing
// does not wait.
TEST_F(StoreFileCheckTest, NoWriteReachesADamagedFileWhicheverWayTheVerdictComes) {
  struct Case {
    const char *name;
    bool damaged;
    bool started; // the check started before the write
  };
  const Case cases[] = {
      {"sound, checked first", false, true},
      {"sound, checked by the write", false, false},
      {"damaged, checked first", true, true},
      {"damaged, checked by the write", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    makeStore();
    if (c.damaged)
      overwriteLastPage(storePath());
    else
      replaceByCopy(storePath());
    const QByteArray before = bytes();
    {
      auto stack = openDeferred();
      EXPECT_TRUE(stack->fileCheckPending());
      EXPECT_FALSE(stack->checkedAtOpen());
      QSignalSpy damaged(stack.get(), &PersistenceStack::fileDamaged);
      // The start's own transactions that find nothing to do.
      stack->transaction([&] { stack->database().exec(QStringLiteral("SELECT 1")); });
      EXPECT_TRUE(stack->fileCheckPending());
      if (c.started) {
        stack->startFileCheck();
        ASSERT_TRUE(test::spinUntil([&] { return !stack->fileCheckPending(); }, 30000));
      }
      // A row in a table away from the damaged page: only the check can tell.
      const auto write = [&] {
        stack->transaction([&] {
          Records::insert(stack->database(),
                          Category::create(newUuid(), newUuid().toString(), std::nullopt, false));
        });
      };
      if (!c.damaged) {
        EXPECT_NO_THROW(write());
        EXPECT_FALSE(stack->damage());
        continue;
      }
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          write();
          ADD_FAILURE() << "written to a damaged file";
        } catch (const StoreError &error) {
          EXPECT_EQ(error.sqliteCode(), SQLITE_CORRUPT);
        }
      }
      EXPECT_TRUE(stack->damage());
      ASSERT_TRUE(test::spinUntil([&] { return damaged.size() >= 1; }, 10000));
      test::spinUntil([] { return false; }, 50);
      EXPECT_EQ(damaged.size(), 1);
    }
    if (c.damaged) {
      EXPECT_TRUE(bytes() == before);
      EXPECT_FALSE(QFile::exists(StoreCheckStamp::pathFor(storePath())));
    }
  }
}

// What stays as it was: a file unchanged since its checked close owes no check, a file that
// is not in WAL mode (opening would switch it, a write) is checked at open, and a store
// closed while its check runs stops it.
TEST_F(StoreFileCheckTest, OnlyAFileThatOpeningLeavesUnwrittenWaitsForItsCheck) {
  makeStore();
  EXPECT_FALSE(openDeferred()->fileCheckPending());

  makeStore();
  replaceByCopy(storePath());
  {
    auto stack = openDeferred();
    stack->startFileCheck();
  }

  makeStore();
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(storePath()), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  overwriteLastPage(storePath());
  const QByteArray before = bytes();
  try {
    openDeferred();
    ADD_FAILURE() << "a damaged store outside WAL mode opened";
  } catch (const StoreError &error) {
    EXPECT_EQ(error.sqliteCode(), SQLITE_CORRUPT);
  }
  EXPECT_TRUE(bytes() == before);
}
