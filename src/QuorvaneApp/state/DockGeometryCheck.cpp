/*
 * Gives a docked window up to two timed looks at its width. Each layoutApplying signal leads to
 * applying(), which restarts the one-shot timer or stops it when nothing is docked; the timeout
 * runs check(), which accepts the width, waits once more, or restores the full layout and emits
 * refused().
 */
#include "QuorvaneApp/state/DockGeometryCheck.h"

#include "QuorvaneApp/state/AppModel.h"

#include "Platform/DisplaySession.h"

#include <QWindow>

namespace quorvane {

DockGeometryCheck::DockGeometryCheck(AppModel &model, std::chrono::milliseconds settle,
                                     QObject *parent)
    : QObject(parent), model_(model), placeable_(DisplaySession::windowsPlaceable()) {
  timer_.setSingleShot(true);
  timer_.setInterval(settle);
  connect(&timer_, &QTimer::timeout, this, &DockGeometryCheck::check);
  // Before the layout changes: judged once the window has had time to take the new frame.
  connect(model.docking(), &WindowDocking::layoutApplying, this, &DockGeometryCheck::applying,
          Qt::QueuedConnection);
}

// Integer arithmetic: for a panel width of 401 the limit would be 601, as 1203 / 2 rounds down.
bool DockGeometryCheck::taken(const QSize &actual) {
  return actual.width() <= WindowFrames::panelWidth * 3 / 2;
}

void DockGeometryCheck::applying() {
  if (!isDocked(model_.docking()->layout()) || !model_.docking()->window()) {
    timer_.stop();
    return;
  }
  secondLook_ = false;
  timer_.start();
  if (!placeable_ && !placedByDesktopSaid_) {
    placedByDesktopSaid_ = true;
    emit placedByDesktop();
  }
}

void DockGeometryCheck::check() {
  QWindow *window = model_.docking()->window();
  // A window hidden or minimised meanwhile has no size to judge.
  if (!isDocked(model_.docking()->layout()) || !window || !window->isVisible() ||
      window->windowStates() & Qt::WindowMinimized)
    return;
  if (taken(window->size()))
    return;
  if (!secondLook_) {
    // Set before the timer restarts, so the next timeout decides: with the default settle of 800
    // ms, a refusal comes about 1600 ms after docking.
    secondLook_ = true;
    timer_.start();
    return;
  }
  model_.docking()->apply(WindowLayout::full, false);
  emit refused();
}

} // namespace quorvane
