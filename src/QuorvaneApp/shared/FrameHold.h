#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <chrono>

namespace quorvane {

// Holds one window's drawing until the compositor answered the frame it has on the way. Qt 6.4's
// Wayland client frees a window's frame callback on its own thread when the answer comes, and on
// the main thread when the window is hidden or destroyed, without a lock between them: a window
// that goes away while its frame is being answered has the callback released twice, and
// libwayland aborts the process. Once frameAnswered() came, the window has no frame on the way
// and draws none while the hold lasts, so it may be hidden safely, and destroyed once the
// client's thread let go of it (Platform/WaylandFrameLock; releaseWait later where that cannot be
// known). The window draws again once the hold is gone. Main thread only.
class FrameHold : public QObject {
  Q_OBJECT

public:
  // How long a hide or a quit waits for a compositor that does not answer (a window it does not
  // show).
  static constexpr std::chrono::milliseconds answerWait{1000};
  // How long a window outlives the answer before it is destroyed where the client's frame lock
  // cannot be taken: the client's frame thread hands the answer over first and only then lets go
  // of the window (it wakes the window's frame wait), so a window freed at once may be freed
  // under that thread. Hides need no such wait: the hidden window lives on.
  static constexpr std::chrono::milliseconds releaseWait{100};

  explicit FrameHold(QWindow *window, QObject *parent = nullptr);
  ~FrameHold() override;

  QWindow *window() const { return window_; }
  bool answered() const { return answered_; }
  // An answered window exposed again (the answer to a frame that was overdue makes it so) draws
  // once more and is waited for anew; otherwise the hold keeps it from drawing at all, and that
  // expose counts as the answer.
  void setWaitAgainOnExpose(bool again) { waitAgain_ = again; }

signals:
  // The window's last frame was answered, or the window is gone.
  void frameAnswered();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ask();
  void answer();

  QPointer<QWindow> window_;
  bool answered_ = false;
  bool waitAgain_ = false;
  bool drewMeanwhile_ = false;
  bool unexposed_ = false;
  bool exposeTaken_ = false;
};

} // namespace quorvane
