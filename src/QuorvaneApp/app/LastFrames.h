#pragma once

#include "QuorvaneApp/shared/FrameHold.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>

class QEventLoop;
class QWindow;

namespace quorvane {

// Lets the windows finish their last frame before they are destroyed at quit (see FrameHold for
// the Wayland client's race this keeps clear of). After settle() no window draws again, and each
// shown one has had its last frame acknowledged a moment ago (or the wait gave up). Hides still
// waiting for a frame (QuietHides) are left to it. Elsewhere than on Wayland it does nothing. Main
// thread only; it must outlive the windows.
class LastFrames : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds answerWait = FrameHold::answerWait;
  // How long the quit waits for a window that was on screen when it began (a busy compositor
  // answers late, but answers).
  static constexpr std::chrono::milliseconds shownWait{5000};

  explicit LastFrames(QObject *parent = nullptr);
  ~LastFrames() override;

  // Stops every window drawing and waits until each shown window's last frame was acknowledged,
  // or `wait` has passed (shownWait for a window on screen as the wait began; the windows that
  // were not are logged). Returns whether every window was acknowledged. A window exposed again
  // meanwhile draws once more and is waited for again.
  bool settle(std::chrono::milliseconds wait = answerWait);
  bool settling() const { return engaged_; }
  // How long the windows outlive the last answer (FrameHold::releaseWait).
  void setReleaseWait(std::chrono::milliseconds wait) { releaseWait_ = wait; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool allAnswered() const;
  bool allLetGo() const;
  bool held(QObject *window) const;
  bool answeredHold(const QObject *window) const;

  bool engaged_ = false;
  std::chrono::milliseconds releaseWait_ = FrameHold::releaseWait;
  QList<FrameHold *> holds_; // one for each window shown when the wait began, during the wait
  QPointer<QEventLoop> loop_;
};

} // namespace quorvane
