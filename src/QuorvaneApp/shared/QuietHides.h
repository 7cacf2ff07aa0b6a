#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

#include <chrono>
#include <memory>
#include <unordered_map>

namespace quorvane {

class FrameHold;

// Hides windows while the application runs. As a native Wayland client a window is hidden only
// once the compositor answered the frame it had on the way (FrameHold): it stops drawing, and
// the hide follows the answer, however late it comes (a window the compositor shows nowhere
// waits until it is shown again), without blocking the loop meanwhile. Closes (by the
// user, the compositor or a view) wait the same way, and a moment longer
// (FrameHold::releaseWait), as a close destroys the window; After::Delete deletes it as long
// after its hide. A window shown again meanwhile keeps its
// place and draws again. A quit (LastFrames) takes over the hides still waiting. Elsewhere, and
// once the quit began, windows hide at once. Main thread only.
class QuietHides : public QObject {
  Q_OBJECT

public:
  enum class After { Keep, Delete };

  ~QuietHides() override;

  // Made on first use; lives as long as the application.
  static QuietHides &instance();
  // The quit waits for every shown window while `quit` lives: the hides still waiting are
  // dropped (their windows stay shown and undeleted) and later ones are done at once.
  static void leaveToQuit(QObject *quit);

  // Hides the window (and deletes it later with After::Delete) as described above.
  void hide(QWindow *window, After after);
  Q_INVOKABLE void hide(QWindow *window) { hide(window, After::Keep); }
  // Calls off a hide of the window that still waits: it stays shown and draws again.
  Q_INVOKABLE void callOff(QWindow *window);
  // Shows the window, calling off a hide of it that still waits.
  void show(QWindow *window);
  bool pending(const QWindow *window) const { return pending_.count(window) > 0; }
  int pendingCount() const { return int(pending_.size()); }
  // After how long a hide still waiting for its answer is logged.
  void setWait(std::chrono::milliseconds wait) { wait_ = wait; }
  // How long a window closed or deleted with its hide outlives its frame's answer.
  void setReleaseWait(std::chrono::milliseconds wait) { releaseWait_ = wait; }

signals:
  // No hide waits any more.
  void allHidden();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Pending {
    std::unique_ptr<FrameHold> hold;
    bool close = false;
    bool remove = false;
    bool releasing = false; // a close answered, waiting FrameHold::releaseWait
    bool released = false;
  };

  // How often a hide waiting for the pop-ups' hides looks again.
  static constexpr std::chrono::milliseconds popupRetry{10};

  explicit QuietHides(QObject *parent);
  bool guarded() const { return wayland_ && !quit_; }
  void begin(QWindow *window, bool close, After after);
  void finish(const QWindow *window, const FrameHold *hold);
  void release(const QWindow *window, const FrameHold *hold);
  // Whether pop-ups other than the window are shown; those are hidden as above.
  bool popupsShownBesides(const QWindow *window);
  void dropAll();
  void tellIfNoneWaits();

  bool wayland_ = false;
  QPointer<QObject> quit_;
  std::chrono::milliseconds wait_;
  std::chrono::milliseconds releaseWait_;
  std::unordered_map<const QWindow *, Pending> pending_;
  QSet<const QWindow *> closing_; // closes let through, once their frames were answered

  static QPointer<QuietHides> instance_;
};

} // namespace quorvane
