#pragma once

#include "PersistenceKit/WriteQueue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvane {

class PersistenceStack;

// The writes the user asks for (a tag, a note, a delete, an edit, a new project, Markdown),
// kept off the store's lock while another program holds it (WriteQueue): the window goes on
// drawing, a write refused as busy is tried again for up to 5 s before it fails with the
// store's reason, and writes land in the order they were asked.
class UserWrites : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)

public:
  using Timing = WriteQueue::Timing;
  // The write throws on failure; `done` is told nothing on success, else the reason as the
  // user reads it.
  using Write = std::function<void()>;
  using Done = std::function<void(const std::optional<QString> &failure)>;

  explicit UserWrites(PersistenceStack &stack, QObject *parent = nullptr);
  // Pending writes get one last attempt, waiting as long as the store's other writes do (once:
  // after the store stayed busy the rest wait briefly); nobody is told how they went (their
  // askers are going too), failures are logged.
  ~UserWrites() override;

  void setTiming(const Timing &timing) { queue_.setTiming(timing); } // tests shorten it
  const Timing &timing() const { return queue_.timing(); }

  // Runs the write at once when none waits, and `done` before this returns, unless the store
  // is busy; else both later, after the writes asked before it.
  void run(Write write, Done done);
  // The step for every id, each a write of its own; `done` gets, once every one has its answer,
  // the ids that were changed and the first failure's reason.
  using EachDone =
      std::function<void(const QList<QUuid> &changed, const std::optional<QString> &failure)>;
  void runEach(const QList<QUuid> &ids, std::function<void(const QUuid &)> step, EachDone done);
  // Whether a write waits for the store.
  bool waiting() const { return queue_.waiting(); }

signals:
  void waitingChanged();

private:
  WriteQueue queue_;
};

} // namespace quorvane
