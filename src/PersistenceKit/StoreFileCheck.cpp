#include "StoreFileCheck.h"

#include "PersistenceStack.h"
#include "StoreError.h"

#include <sqlite3.h>

namespace quorvane {

StoreFileCheck::StoreFileCheck(QString storePath) : storePath_(std::move(storePath)) {}

StoreFileCheck::~StoreFileCheck() {
  stop_->store(true);
  if (thread_.joinable())
    thread_.join();
}

QString StoreFileCheck::run(sqlite3 *db) {
  sqlite3_stmt *check = nullptr;
  QString verdict;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK) {
    const int step = sqlite3_step(check);
    verdict = step == SQLITE_ROW
                  ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)))
                  : QString::fromUtf8(sqlite3_errmsg(db));
  } else {
    verdict = QString::fromUtf8(sqlite3_errmsg(db));
  }
  sqlite3_finalize(check);
  return verdict;
}

void StoreFileCheck::start(std::function<void(const QString &)> done) {
  if (verdict_.valid())
    return;
  std::promise<QString> promise;
  verdict_ = promise.get_future().share();
  thread_ = std::thread([path = storePath_, stop = stop_, promise = std::move(promise),
                         done = std::move(done)]() mutable {
    QString verdict;
    try {
      SqliteDatabase db = PersistenceStack::openReader(path);
      // The check reads every page; a close of the store does not wait for all of them.
      sqlite3_progress_handler(
          db.handle(), 1000,
          [](void *stopFlag) { return static_cast<std::atomic_bool *>(stopFlag)->load() ? 1 : 0; },
          stop.get());
      verdict = run(db.handle());
    } catch (const StoreError &error) {
      verdict = error.detail();
    }
    const bool stopped = stop->load();
    promise.set_value(verdict);
    if (!stopped && done)
      done(verdict);
  });
}

QString StoreFileCheck::verdict() {
  start();
  return verdict_.get();
}

} // namespace quorvane
