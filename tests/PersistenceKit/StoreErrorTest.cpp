/*
 * Makes store operations fail for real and checks the StoreError that results: its sentence, its
 * detail, its SQLite code and what was logged. A failing call goes through thrownBy, which turns
 * the exception into a value, so a test can remove the obstacle first and judge the error
 * afterwards. PersistenceLog collects messages only while an instance lives, so it has to be
 * created before the call that fails. The refusal cases share one open stack, and each must take
 * its obstacle away before the next begins.
 */
#include "PersistenceKit/StoreError.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/PersistenceStack.h"

#include "BusyStore.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <optional>

#include <sqlite3.h>

using namespace quorvane;

namespace {

// What the persistence category logged while it lived.
class PersistenceLog {
public:
  // A Qt message handler is a plain function pointer and carries no object, so the captured lines
  // are static. Clearing them here keeps one case's messages from satisfying the next.
  PersistenceLog() {
    lines().clear();
    previous_ = qInstallMessageHandler(&PersistenceLog::handle);
  }
  ~PersistenceLog() { qInstallMessageHandler(previous_); }
  static QStringList &lines() {
    static QStringList captured;
    return captured;
  }

private:
  // Messages of other categories are dropped rather than handed to previous_, so they do not
  // appear while an instance lives.
  static void handle(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArray(context.category) == "com.quorvane.app.persistence")
      lines().append(message);
  }
  QtMessageHandler previous_ = nullptr;
};

class StoreErrorTest : public test::QuorvaneTest {
protected:
  QString storePath() const { return temp.path(QStringLiteral("store/Library.store")); }
  // SQLite creates a missing database file but not a missing folder, so the folder comes first.
  std::unique_ptr<PersistenceStack> openFile() {
    QDir().mkpath(temp.path(QStringLiteral("store")));
    return std::make_unique<PersistenceStack>(false, storePath());
  }
};

// An empty result means the action finished without throwing. An exception of another type is not
// caught here and fails the test.
std::optional<StoreError> thrownBy(const std::function<void()> &action) {
  try {
    action();
  } catch (const StoreError &error) {
    return error;
  }
  return std::nullopt;
}

// Each way a real store file refuses a write says why in a sentence of ours; SQLite's own words
// stay in the detail and the log, never in the message.
TEST_F(StoreErrorTest, ARefusedWriteSaysWhyInOurWordsAndLogsSQLitesOwn) {
  const struct {
    const char *name;
    // Sets the obstacle on the open stack. The undo it returns refers to that stack, so it must
    // run while the stack lives.
    std::function<std::function<void()>(PersistenceStack &)> refuse; // returns the undo
    const char *message;
    const char *sqliteWords;
    int code;
  } cases[] = {
      {"another program holds the lock",
       [](PersistenceStack &stack) -> std::function<void()> {
         // With a short wait the blocked write gives up quickly; the undo restores the usual one.
         stack.setBusyWait(std::chrono::milliseconds(25));
         // The lock must outlast this lambda, so the undo shares ownership of its holder. A
         // shared_ptr also keeps the closure copyable, which std::function requires.
         auto busy = std::make_shared<test::BusyStore>(stack);
         return [busy, &stack] {
           busy->release();
           stack.setBusyWait(PersistenceStack::busyWait);
         };
       },
       "The library store failed: another program is using the library.", "locked", SQLITE_BUSY},
      {"read-only",
       [](PersistenceStack &stack) -> std::function<void()> {
         stack.database().exec(QStringLiteral("PRAGMA query_only = ON"));
         return [&stack] { stack.database().exec(QStringLiteral("PRAGMA query_only = OFF")); };
       },
       "The library store failed: the library can only be read, not changed.", "readonly",
       SQLITE_READONLY},
      {"disk full",
       [](PersistenceStack &stack) -> std::function<void()> {
         auto pages = stack.database().prepare(QStringLiteral("PRAGMA page_count"));
         pages.step();
         // Capping the file at its current size imitates a full disk: with 40 pages in use the
         // limit becomes 40, and a write needing a 41st fails.
         stack.database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.int64(0)));
         return [&stack] {
           stack.database().exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
         };
       },
       "The library store failed: the disk is full.", "full", SQLITE_FULL},
      {"a rule of the schema",
       [](PersistenceStack &stack) -> std::function<void()> {
         // A temporary trigger belongs to the connection and is not stored in the library file.
         // RAISE(ABORT) supplies the word looked for in the detail.
         stack.database().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON "
                                              "Project BEGIN SELECT RAISE(ABORT, 'refused'); END"));
         return [&stack] { stack.database().exec(QStringLiteral("DROP TRIGGER temp.refuse")); };
       },
       "The library store refused a change: the change would break one of the library's rules.",
       "refused", SQLITE_CONSTRAINT},
  };
  auto stack = openFile();
  OrganizationRepository repo(*stack);
  // Numbers the names, so a project kept from an earlier case cannot cause a duplicate-name
  // refusal instead of the intended one.
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough to need pages the store does not have yet.
    const QString name = QStringLiteral("Project %1 ").arg(++made) + QString(20000, u'x');
    std::optional<StoreError> error;
    PersistenceLog log;
    {
      const std::function<void()> undo = c.refuse(*stack);
      error = thrownBy([&] { repo.createProject(name); });
      // Runs before the assertions, since a failed ASSERT leaves the test at once, and before the
      // repeated write, which needs the obstacle gone.
      undo();
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
    // The low byte of an extended SQLite code is its primary code: a trigger's 1811 is 7 * 256 +
    // 19, and 19 is SQLITE_CONSTRAINT.
    EXPECT_EQ(error->sqliteCode() & 0xff, c.code) << error->sqliteCode();
    EXPECT_EQ(error->isBusy(), c.code == SQLITE_BUSY);
    EXPECT_TRUE(error->detail().contains(QString::fromUtf8(c.sqliteWords)))
        << error->detail().toStdString();
    EXPECT_FALSE(PersistenceLog::lines().filter(error->detail()).isEmpty())
        << PersistenceLog::lines().join('\n').toStdString();
    // Let go, the same write is taken.
    EXPECT_NO_THROW(repo.createProject(name));
  }
}

// A failure no reason of ours covers keeps SQLite's words, inside a sentence that says what
// failed; our own refusals are our own sentences.
TEST_F(StoreErrorTest, WithoutAReasonOfOursTheDatabasesWordsAreQuoted) {
  auto stack = openFile();
  // Preparing is enough to fail, because SQLite resolves table names when it compiles a statement.
  const std::optional<StoreError> unknownTable =
      thrownBy([&] { stack->database().prepare(QStringLiteral("SELECT * FROM Nowhere")); });
  ASSERT_TRUE(unknownTable.has_value());
  EXPECT_EQ(unknownTable->message(),
            QStringLiteral("The library store failed. The database said: no such table: Nowhere"));
  // With no detail there is nothing to quote, so the sentence closes with a general reason.
  EXPECT_EQ(StoreError(StoreError::Kind::queryFailed, QString(), SQLITE_ERROR).message(),
            QStringLiteral("The library store failed: the database reported an error."));

  OrganizationRepository repo(*stack);
  const Project first = repo.createProject(QStringLiteral("Launch"));
  const Project second = repo.createProject(QStringLiteral("Budget"));
  const std::optional<StoreError> taken =
      thrownBy([&] { repo.renameProject(second.id, first.name); });
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->message(), QStringLiteral("The library store refused a change: a project named "
                                             "\u201CLaunch\u201D already exists."));
  // A lone space counts as no name.
  EXPECT_EQ(thrownBy([&] { repo.createProject(QStringLiteral(" ")); })->message(),
            QStringLiteral("The value cannot be stored: a project needs a name."));
}

// A file that is not a store cannot be opened, and the message says so without SQLite's words.
TEST_F(StoreErrorTest, AFileThatIsNotAStoreSaysSo) {
  QDir().mkpath(temp.path(QStringLiteral("store")));
  QFile file(storePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A database file starts with a fixed header that these bytes do not match. An empty file would
  // not do, as SQLite takes it for a new database.
  file.write(QByteArray(8192, 'q'));
  file.close();
  PersistenceLog log;
  const std::optional<StoreError> error =
      thrownBy([&] { PersistenceStack stack(false, storePath()); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), StoreError::Kind::openFailed);
  EXPECT_EQ(error->message(), QStringLiteral("The library store could not be opened: the library "
                                             "file is damaged or is not a library."));
  EXPECT_TRUE(error->detail().contains(QStringLiteral("not a database")))
      << error->detail().toStdString();
  EXPECT_FALSE(PersistenceLog::lines().filter(QStringLiteral("not a database")).isEmpty())
      << PersistenceLog::lines().join('\n').toStdString();
}

} // namespace
