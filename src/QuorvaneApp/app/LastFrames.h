#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

#include <chrono>

class QEventLoop;

namespace quorvane {

// Lets the windows finish their last frame before they are destroyed at quit. Qt 6.4's Wayland
// client answers the compositor's frame callbacks on a thread of its own and frees a callback
// there without a lock, while hiding or destroying a window frees the same callback on the main
// thread: a window torn down just as its frame is acknowledged has the callback released twice,
// and libwayland aborts the process. After settle() no window draws again, and each shown one
// has had its last frame acknowledged (or the wait gave up). Elsewhere than on Wayland it does
// nothing. Main thread only; it must outlive the windows.
class LastFrames : public QObject {
  Q_OBJECT

public:
  // How long a quit waits for a compositor that does not answer (a window it does not show).
  static constexpr std::chrono::milliseconds answerWait{1000};

  explicit LastFrames(QObject *parent = nullptr);
  ~LastFrames() override;

  // Stops every window drawing and waits until each shown window's last frame was acknowledged,
  // or `wait` has passed (the windows that were not are logged). Returns whether every window
  // was acknowledged. A window exposed again meanwhile draws once more and is waited for again.
  bool settle(std::chrono::milliseconds wait = answerWait);
  bool settling() const { return engaged_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool engaged_ = false;
  QSet<QWindow *> tracked_; // the windows shown when the wait began
  QSet<QWindow *> waiting_;
  QPointer<QEventLoop> loop_;
};

} // namespace quorvane
