#pragma once

class QWindow;

namespace quorvane::WaylandFrameLock {

// Qt 6.4's Wayland client answers a window's frame on a thread of its own: it hands the answer to
// the main thread and only then wakes the window's frame wait, under the window's frame lock. A
// window destroyed in between is freed under that thread. Once the main thread saw the answer,
// taking the same lock (through the client's own frame wait, which returns at once for a window
// with no frame on the way) proves the thread let go of the window.
//
// Waits for that lock and returns true; returns false when it cannot be taken here (not Qt's
// Wayland client, a window without a native one, or a Qt whose client lacks the wait), and the
// caller falls back to waiting a while. Main thread only, and only once the window's last
// frame was answered.
bool waitUntilLetGo(QWindow *window);

} // namespace quorvane::WaylandFrameLock
