#pragma once

// Waiting in view tests for a window to draw what was changed.

#include "EventLoop.h"

#include <QQuickWindow>
#include <QSignalSpy>

namespace quorvane::test {

// Waits until the window is exposed and has drawn a frame showing every change made so far:
// bindings, polished layouts and the delegates of the views. False when it never did.
inline bool frameDrawn(QQuickWindow &window, int timeoutMs = 30000) {
  if (!spinUntil([&] { return window.isExposed(); }, timeoutMs))
    return false;
  QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
  window.update();
  return spinUntil([&] { return swapped.count() > 0; }, timeoutMs);
}

} // namespace quorvane::test
