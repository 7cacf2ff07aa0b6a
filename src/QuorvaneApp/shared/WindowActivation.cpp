/*
 * Passes an activation request to Qt after handle() shows that any focus window still has its
 * platform window.
 */
#include "QuorvaneApp/shared/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

namespace quorvane::WindowActivation {

void request(QWindow *window) {
  if (!window)
    return;
  const QWindow *focus = QGuiApplication::focusWindow();
  if (!focus || focus->handle())
    window->requestActivate();
}

} // namespace quorvane::WindowActivation
