#include "PersistenceStack.h"

#include "SchemaV1.h"
#include "StoreCheckStamp.h"
#include "StoreFileCheck.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {
// How long a reader on another thread waits for a lock (a checkpoint) before failing.
constexpr int kBusyTimeoutMs = int(PersistenceStack::busyWait.count());

// Makes the schema's later indexes a store lacks (one written by an older build).
void addLaterIndexes(PersistenceStack &stack, const std::function<void()> &beforeWrite) {
  SqliteDatabase &db = stack.database();
  QList<const SchemaV1::Index *> missing;
  for (const SchemaV1::Index &index : SchemaV1::laterIndexes()) {
    auto found =
        db.prepare(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?"));
    found.bindAll(index.name);
    if (!found.step())
      missing.append(&index);
  }
  if (missing.isEmpty())
    return;
  beforeWrite(); // new indexes change no row, so the commit's own look would miss them
  // Once per store: a few tenths of a second at 100 000 items.
  QElapsedTimer timer;
  timer.start();
  try {
    stack.transaction([&] {
      for (const SchemaV1::Index *index : missing)
        db.exec(index->sql);
    });
    qCInfo(logPersistence) << "Added" << missing.size() << "indexes in" << timer.elapsed() << "ms";
  } catch (const StoreError &error) {
    // A store that cannot be written (a read-only disk) still opens; its filters read more.
    qCWarning(logPersistence) << "Could not add the store's indexes:" << error.message();
  }
}

// Whether the file is in WAL mode already, so that opening it writes nothing to it.
bool inWalMode(SqliteDatabase &db) {
  try {
    auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
    return mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
  } catch (const StoreError &) {
    return false;
  }
}

bool writable(const QByteArray &path) {
  return ::access(path.constData(), W_OK) == 0;
}

// Whether some process holds a lock on the file (SQLite locks its shared-memory file while a
// connection uses it). Only for a file this process has no connection to: closing the probe
// would drop this process's own locks on it.
bool lockedByAnyone(const QByteArray &path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return true; // unknown: assume it is in use
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// SQLite makes the store's journal files with the store's permissions, so a run against a
// read-only store leaves them read-only, and once the store is writable again every write fails
// ("attempt to write a readonly database"). They get the store's permissions back; a
// shared-memory file that cannot be changed is removed when no connection holds it (SQLite
// rebuilds it from the journal). The journal itself may hold committed changes: it is never
// removed.
void repairJournalPermissions(const QString &storePath) {
  const QByteArray store = QFile::encodeName(storePath);
  struct stat storeInfo {};
  if (::stat(store.constData(), &storeInfo) != 0 || !writable(store))
    return;
  for (const char *suffix : {"-wal", "-shm"}) {
    const QByteArray path = store + suffix;
    if (::access(path.constData(), F_OK) != 0 || writable(path))
      continue;
    if (::chmod(path.constData(), storeInfo.st_mode & 0777) == 0 && writable(path)) {
      qCWarning(logPersistence).noquote()
          << QStringLiteral("%1 was read-only; it has the store's permissions again")
                 .arg(QFile::decodeName(path));
      continue;
    }
    if (qstrcmp(suffix, "-shm") == 0 && !lockedByAnyone(path) && ::unlink(path.constData()) == 0)
      qCWarning(logPersistence).noquote()
          << QStringLiteral("Removed the read-only %1; SQLite makes it again")
                 .arg(QFile::decodeName(path));
  }
}

} // namespace

PersistenceStack::PersistenceStack(bool inMemory, const std::optional<QString> &storePath,
                                   QObject *parent, FileCheck fileCheck)
    : QObject(parent), inMemory_(inMemory) {
  if (!inMemory_)
    storePath_ = storePath ? *storePath : defaultStoreURL(); // not value_or: that always runs it
  open(fileCheck);
}

PersistenceStack::~PersistenceStack() {
  fileCheck_.reset(); // stops a check under way before the connection goes
  if (!db_)
    return;
  sqlite3_update_hook(db_->handle(), nullptr, nullptr);
  // The last connection's close copies the journal into the file; the file is then checked as
  // it stays, so that the next start need not.
  db_.reset();
  if (!inMemory_)
    StoreCheckStamp::renew(storePath_);
}

namespace {

// Tables that only the app's own bookkeeping writes and no view of the items reads.
bool isBookkeepingTable(const char *table) {
  return std::strcmp(table, "WatchedFolder") == 0 || std::strcmp(table, "AppSettingsRecord") == 0;
}

} // namespace

std::int64_t PersistenceStack::contentVersion() {
  checkThread();
  if (!db_)
    return contentVersion_;
  // The hook sees every row of an ordinary table, triggers and foreign-key actions included;
  // total_changes also sees what the hook cannot (a DELETE that empties a table at once). Any
  // change that is not a bookkeeping row counts, and so does any doubt.
  const std::int64_t total = sqlite3_total_changes64(db_->handle());
  if (contentRowsChanged_ ||
      total - countedTotalChanges_ != bookkeepingRows_ - countedBookkeepingRows_)
    ++contentVersion_;
  contentRowsChanged_ = false;
  countedTotalChanges_ = total;
  countedBookkeepingRows_ = bookkeepingRows_;
  return contentVersion_;
}

void PersistenceStack::noteUnseenChanges() {
  if (!db_)
    return;
  // Every row a statement changes passes the hook, and more (a trigger's, a cascade's): the
  // counts agree only when the hook saw all there was.
  const std::int64_t total = sqlite3_total_changes64(db_->handle());
  if (total - journalTotalChanges_ != hookRows_ - journalHookRows_)
    unseenUpTo_ = journalStart_ + journal_.size();
  journalTotalChanges_ = total;
  journalHookRows_ = hookRows_;
}

std::int64_t PersistenceStack::changeMark() {
  checkThread();
  noteUnseenChanges();
  return journalStart_ + journal_.size();
}

std::optional<QList<PersistenceStack::RowChange>>
PersistenceStack::changesSince(std::int64_t mark) {
  checkThread();
  noteUnseenChanges();
  if (mark < journalStart_ || mark < unseenUpTo_ || mark > journalStart_ + journal_.size())
    return std::nullopt;
  return journal_.mid(mark - journalStart_);
}

QString PersistenceStack::defaultStoreURL() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty())
    throw StoreError(StoreError::Kind::openFailed,
                     QCoreApplication::translate("PersistenceStack",
                                                 "the system names no folder for the app's data"));
  const QString folder = base + QLatin1Char('/') + BrandConfig::productName;
  if (!QDir().mkpath(folder))
    throw StoreError(StoreError::Kind::openFailed, folder);
  return folder + QLatin1Char('/') + storeFileName;
}

SqliteDatabase PersistenceStack::openReader(const QString &storePath) {
  SqliteDatabase db(storePath, false);
  db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs));
  db.exec(QStringLiteral("PRAGMA query_only = 1"));
  // Its reads pass over the library once: a small cache, and less memory kept by its thread.
  db.exec(QStringLiteral("PRAGMA cache_size = -512"));
  return db;
}

SqliteDatabase &PersistenceStack::database() {
  checkThread();
  return *db_;
}

void PersistenceStack::checkThread() const {
  Q_ASSERT_X(QThread::currentThread() == thread(), "PersistenceStack",
             "the library store is used from its own thread only");
}

void PersistenceStack::open(FileCheck fileCheck) {
  // Before the connection makes its journal beside the file.
  const bool checkedAtClose = !inMemory_ && StoreCheckStamp::take(storePath_);
  if (!inMemory_) {
    const QFileInfo info(storePath_);
    if (info.exists() && !info.isFile())
      throw StoreError(StoreError::Kind::openFailed, storePath_);
    repairJournalPermissions(storePath_);
  }
  db_ = std::make_unique<SqliteDatabase>(inMemory_ ? QStringLiteral(":memory:") : storePath_);
  SqliteDatabase &db = *db_;
  sqlite3_update_hook(
      db.handle(),
      [](void *self, int operation, const char *, const char *table, sqlite3_int64 rowid) {
        auto *stack = static_cast<PersistenceStack *>(self);
        ++stack->hookRows_;
        if (isBookkeepingTable(table)) {
          ++stack->bookkeepingRows_;
          return;
        }
        stack->contentRowsChanged_ = true;
        stack->journal_.append({QByteArray(table), operation, rowid});
        if (stack->journal_.size() > keptChanges) {
          const qsizetype dropped = stack->journal_.size() - keptChanges / 2;
          stack->journal_.remove(0, dropped);
          stack->journalStart_ += dropped;
        }
      },
      this);
  db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
  setBusyWait(busyWait);

  // Read the version before anything that could write, so a foreign or newer file is left as
  // it was. A file that is not an SQLite database fails here.
  std::int64_t version = 0;
  std::int64_t tables = 0;
  try {
    auto v = db.prepare(QStringLiteral("PRAGMA user_version"));
    v.step();
    version = v.int64(0);
    auto t = db.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table'"));
    t.step();
    tables = t.int64(0);
  } catch (const StoreError &error) {
    throw StoreError(StoreError::Kind::openFailed,
                     storePath_ + QStringLiteral(": ") + error.detail(), error.sqliteCode());
  }

  if (version == 0 && tables > 0)
    throw StoreError(
        StoreError::Kind::versionMismatch,
        QCoreApplication::translate("PersistenceStack", "%1 is not a library").arg(storePath_));
  if (version != 0 && version != SchemaV1::userVersion)
    throw StoreError(
        StoreError::Kind::versionMismatch,
        QCoreApplication::translate("PersistenceStack",
                                    "the file is of version %1, this version of the app reads %2")
            .arg(version)
            .arg(SchemaV1::userVersion));
  if (version == SchemaV1::userVersion) {
    std::optional<QString> identifier;
    try {
      auto meta = db.prepare(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'version'"));
      if (meta.step())
        identifier = meta.text(0);
    } catch (const StoreError &) {
      // No readable meta table: no identifier, which is refused just below.
    }
    if (identifier != SchemaV1::versionIdentifier)
      throw StoreError(
          StoreError::Kind::versionMismatch,
          QCoreApplication::translate("PersistenceStack",
                                      "the file is of version %1, this version of the app reads %2")
              .arg(identifier.value_or(QStringLiteral("?")), SchemaV1::versionIdentifier));
  }

  // A damaged file fails here, before anything could write to it: the caller shows the failure
  // and the bytes stay as they were for a repair by hand. A file checked at its last close and
  // untouched since is not checked again.
  if (!inMemory_ && version == SchemaV1::userVersion && !checkedAtClose &&
      fileCheck == FileCheck::Deferred && inWalMode(db)) {
    fileCheck_ = std::make_unique<StoreFileCheck>(storePath_);
  } else if (!inMemory_ && version == SchemaV1::userVersion && !checkedAtClose) {
    checkedAtOpen_ = true;
    QString verdict;
    try {
      auto check = db.prepare(QStringLiteral("PRAGMA quick_check(1)"));
      if (check.step())
        verdict = check.text(0);
    } catch (const StoreError &error) {
      verdict = error.detail();
    }
    if (verdict != QLatin1String("ok")) {
      qCWarning(logPersistence).noquote() << storePath_ << "is damaged:" << verdict;
      throw StoreError(StoreError::Kind::openFailed,
                       QStringLiteral("%1 is damaged: %2").arg(storePath_, verdict),
                       SQLITE_CORRUPT);
    }
  }

  if (!inMemory_) {
    auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
    mode.step();
    // Files are removed right after the commit that stops referring to them, so a commit must
    // survive a power loss; the store's writes are few enough for a full sync each.
    db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
  }

  if (version == 0) {
    transaction([&] {
      for (const QString &statement : SchemaV1::ddl())
        db.exec(statement);
      auto meta =
          db.prepare(QStringLiteral("INSERT INTO schema_meta (key, value) VALUES ('version', ?)"));
      meta.bindAll(SchemaV1::versionIdentifier);
      meta.run();
      db.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaV1::userVersion));
    });
    createdAfresh_ = true;
    qCInfo(logPersistence) << "Created library store schema" << SchemaV1::versionIdentifier;
  } else {
    addLaterIndexes(*this, [this] { awaitFileCheck(); });
  }
}

std::int64_t PersistenceStack::changedRows() const {
  // The hook sees the rows of triggers and cascades, the count a table emptied at once.
  return hookRows_ + sqlite3_total_changes64(db_->handle());
}

void PersistenceStack::startFileCheck() {
  checkThread();
  if (!fileCheck_)
    return;
  // The verdict comes on the check's thread; this object waits for that thread before it goes.
  fileCheck_->start([this](const QString &verdict) {
    QMetaObject::invokeMethod(
        this, [this, verdict] { noteFileChecked(verdict); }, Qt::QueuedConnection);
  });
}

void PersistenceStack::noteFileChecked(const QString &verdict) {
  if (!fileCheck_)
    return; // a commit took the verdict first
  fileCheck_.reset();
  QMetaObject::invokeMethod(this, &PersistenceStack::fileCheckDone, Qt::QueuedConnection);
  if (verdict == QLatin1String("ok"))
    return;
  damage_ = verdict;
  qCWarning(logPersistence).noquote() << storePath_ << "is damaged:" << verdict;
  // Not from inside the commit that asked: those told react with writes of their own.
  QMetaObject::invokeMethod(
      this, [this, verdict] { emit fileDamaged(verdict); }, Qt::QueuedConnection);
}

void PersistenceStack::awaitFileCheck() {
  if (fileCheck_) {
    QElapsedTimer waited;
    waited.start();
    const QString verdict = fileCheck_->verdict();
    qCInfo(logPersistence) << "A write waited" << waited.elapsed()
                           << "ms for the store's whole-file check";
    noteFileChecked(verdict);
  }
  if (damage_)
    throw StoreError(StoreError::Kind::openFailed,
                     QStringLiteral("%1 is damaged: %2").arg(storePath_, *damage_), SQLITE_CORRUPT);
}

void PersistenceStack::setBusyWait(std::chrono::milliseconds wait) {
  checkThread();
  if (!db_)
    return;
  sqlite3_busy_timeout(db_->handle(), int(wait.count()));
  currentBusyWait_ = wait;
}

void PersistenceStack::setSyncedCommits(bool synced) noexcept {
  if (inMemory_ || !db_)
    return;
  // In the journal's mode a commit is then written but not synced; the next synced commit
  // syncs it with its own. A setting that cannot be changed leaves commits synced, or as they
  // were.
  try {
    db_->exec(synced ? QStringLiteral("PRAGMA synchronous = FULL")
                     : QStringLiteral("PRAGMA synchronous = NORMAL"));
  } catch (const StoreError &error) {
    qCWarning(logPersistence) << "Changing how commits reach the disk failed:" << error.message();
  }
}

void PersistenceStack::noteCommit() {
  if (changePending_)
    return;
  changePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        changePending_ = false;
        emit changed();
      },
      Qt::QueuedConnection);
}

PersistenceStack::Scope::Scope(PersistenceStack &stack) : stack_(stack), level_(stack.depth_) {
  stack_.checkThread();
  if (level_ == 0) {
    stack_.db_->exec(QStringLiteral("BEGIN IMMEDIATE"));
    stack_.rowsAtBegin_ = stack_.changedRows();
  } else
    stack_.db_->exec(QStringLiteral("SAVEPOINT level%1").arg(level_));
  ++stack_.depth_;
}

void PersistenceStack::Scope::commit() {
  if (level_ == 0) {
    // A transaction that changed nothing writes nothing to the file.
    if (stack_.changedRows() != stack_.rowsAtBegin_)
      stack_.awaitFileCheck();
    stack_.db_->exec(QStringLiteral("COMMIT"));
    done_ = true;
    --stack_.depth_;
    stack_.noteCommit();
  } else {
    stack_.db_->exec(QStringLiteral("RELEASE level%1").arg(level_));
    done_ = true;
    --stack_.depth_;
  }
}

PersistenceStack::Scope::~Scope() {
  if (done_)
    return;
  --stack_.depth_;
  // Anything read inside the transaction and kept against the content version is stale now.
  stack_.contentRowsChanged_ = true;
  try {
    if (level_ == 0) {
      if (stack_.db_->inTransaction())
        stack_.db_->exec(QStringLiteral("ROLLBACK"));
    } else {
      stack_.db_->exec(QStringLiteral("ROLLBACK TO level%1; RELEASE level%1").arg(level_));
    }
  } catch (const StoreError &error) {
    qCWarning(logPersistence) << "Rollback failed:" << error.message();
  }
}

} // namespace quorvane
