#include "QuorvaneApp/state/WindowDocking.h"

#include "QuorvaneApp/services/PreferenceKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace quorvane {

WindowDocking::WindowDocking(QObject *parent) : QObject(parent) {
  layout_ = windowLayoutFromString(QSettings().value(PreferenceKeys::windowLayout).toString())
                .value_or(WindowLayout::full);
}

void WindowDocking::setKeepPanelInFront(bool on) {
  if (keepPanelInFront_ != on) {
    keepPanelInFront_ = on;
    emit keepPanelInFrontChanged();
  }
  applyWindowLevel();
}

void WindowDocking::attach(QWindow *window) {
  if (window == nullptr || window_ == window)
    return;
  window_ = window;
  windowFramed_ = false;
  apply(layout_, false);
}

Qt::Edge WindowDocking::shareEdgeFor(WindowLayout layout) {
  switch (layout) {
  case WindowLayout::panelLeft:
    return Qt::RightEdge;
  case WindowLayout::panelRight:
    return Qt::LeftEdge;
  case WindowLayout::full:
    break;
  }
  return Qt::BottomEdge;
}

void WindowDocking::apply(WindowLayout layout, bool /*animate*/) {
  emit layoutApplying();
  const WindowLayout previous = layout_;
  // Leaving the full window keeps its frame (where the user put it) for the way back.
  if (window_ && windowFramed_ && !isDocked(previous) && isDocked(layout))
    QSettings().setValue(PreferenceKeys::fullWindowFrame, window_->geometry());
  if (layout_ != layout) {
    layout_ = layout;
    emit layoutChanged();
  }
  QSettings().setValue(PreferenceKeys::windowLayout, toString(layout));
  if (!window_)
    return;
  QScreen *screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRectF available = screen->availableGeometry();
  QRectF frame = WindowFrames::target(layout, available);
  if (windowFramed_ && isDocked(previous) && !isDocked(layout)) {
    // Back from docking: the full window's last frame, while it still fits on this screen.
    const QRectF kept = QSettings().value(PreferenceKeys::fullWindowFrame).toRectF();
    if (kept.isValid() && available.contains(kept.center()) && kept.width() <= available.width() &&
        kept.height() <= available.height())
      frame = kept;
  }
  // A maximised or full-screen window keeps the window manager's frame whatever it is given:
  // it becomes a normal window first.
  if (window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
    window_->setWindowStates(Qt::WindowNoState);
  window_->setGeometry(frame.toRect());
  windowFramed_ = true;
  applyWindowLevel();
}

void WindowDocking::applyWindowLevel() {
  if (!window_)
    return;
  const bool inFront = isDocked(layout_) && keepPanelInFront_;
  keptInFront_ = inFront;
  const Qt::WindowFlags flags = window_->flags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == inFront)
    return;
  // Changing flags hides a shown window on X11; show it again.
  const bool wasVisible = window_->isVisible();
  window_->setFlag(Qt::WindowStaysOnTopHint, inFront);
  if (wasVisible)
    window_->show();
}

} // namespace quorvane
