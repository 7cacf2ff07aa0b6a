#pragma once

class QWindow;

namespace quorvane::WindowActivation {

// Asks for the window to be activated, unless the focus window has no surface left (one just
// closed): Qt 6.4's Wayland client reads the focus window's surface for the request and would
// crash on it. The window is then shown without the focus, which the compositor may give it.
void request(QWindow *window);

} // namespace quorvane::WindowActivation
