#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace quorvane {

// Tells the next start which image reads brought the process down. A read that crashes (a
// fatal signal on a thread reading an image) is written to a small file beside the store by the
// signal handler; a kill leaves nothing, since no handler sees SIGKILL. So a file that crashes
// the recogniser uses up its attempts, while a kill does not count against any.
class ReaderCrashNote {
public:
  // One attempt: its job and the moment its run was marked started (its startedDate).
  struct Attempt {
    QUuid job;
    std::int64_t startedMs = 0;
    bool operator==(const Attempt &) const = default;
  };

  // The note of the store at storePath; empty for a store in memory.
  static QString pathFor(const QString &storePath);

  // Installs the handlers of the fatal signals once per process; each hands the signal on to
  // whatever handled it before (a sanitizer's report, the default core dump).
  static void install();

  // The attempts named in the note; none when it is missing or cannot be read.
  static QList<Attempt> read(const QString &notePath);

  // While it lives, a fatal signal on the thread that made it names the attempt in the note.
  // `helped`: the read also runs on the recogniser's line threads, so a fatal signal on a
  // thread that reads no image of its own (other than the main thread) names it too. Without
  // a note path (a store in memory) it does nothing.
  class Reading {
  public:
    Reading(const QString &notePath, const Attempt &attempt, bool helped);
    ~Reading();
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;

  private:
    int slot_ = -1;
  };

  // How many reads can be noted at once; more go unnoted (a crash of theirs counts as a kill).
  static constexpr int maxReadings = 16;
};

} // namespace quorvane
