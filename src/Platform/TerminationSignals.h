#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace quorvane {

// Turns SIGTERM (a desktop session's logout, a service manager's stop) and SIGINT (Ctrl+C in a
// terminal) into QCoreApplication::quit() on the event loop, so the application shuts down in
// order instead of dying in the middle of a write. The handler itself only writes one byte into
// a pipe; everything else happens on the thread that owns this object.
//
// One instance at a time per process; the handlers that were there before are put back when it
// is destroyed.
class TerminationSignals : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignals(QObject *parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals &) = delete;
  TerminationSignals &operator=(const TerminationSignals &) = delete;

  // False when the pipe or a handler could not be set up (or another instance is installed);
  // the signals then keep their previous disposition.
  bool isInstalled() const { return installed_; }

signals:
  // A termination signal arrived; emitted on the event loop just before the quit.
  void received(int signalNumber);

private:
  void drain();
  void uninstall();

  struct Saved;
  std::unique_ptr<Saved> saved_;
  QSocketNotifier *notifier_ = nullptr;
  int readFd_ = -1;
  bool installed_ = false;
};

} // namespace quorvane
