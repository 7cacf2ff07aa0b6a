#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

struct sqlite3;

namespace quorvane {

// The whole-file check of a store (SQLite's quick check) on a thread of its own, over a
// connection of its own: it reads every page, seconds on a large library, which the window
// should not wait for.
class StoreFileCheck {
public:
  explicit StoreFileCheck(QString storePath);
  ~StoreFileCheck(); // a check under way stops at its next step and is waited for
  StoreFileCheck(const StoreFileCheck &) = delete;
  StoreFileCheck &operator=(const StoreFileCheck &) = delete;

  // Starts the check; `done` is called with the verdict on the check's thread (not when the
  // check was stopped). Does nothing once started.
  void start(std::function<void(const QString &verdict)> done = {});
  // The verdict, "ok" for a sound file: waits for the check under way, or starts it and waits.
  QString verdict();

  // The check itself over `db` (an open connection): "ok", or what is wrong.
  static QString run(sqlite3 *db);

private:
  QString storePath_;
  std::shared_ptr<std::atomic_bool> stop_ = std::make_shared<std::atomic_bool>(false);
  std::shared_future<QString> verdict_;
  std::thread thread_;
};

} // namespace quorvane
