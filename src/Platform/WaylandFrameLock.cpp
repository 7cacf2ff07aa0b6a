#include "Platform/WaylandFrameLock.h"

#include <QGuiApplication>
#include <QObject>
#include <QWindow>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <typeinfo>

namespace quorvane::WaylandFrameLock {
namespace {

// QtWaylandClient::QWaylandWindow::waitForFrameSync(int), a plain member of an exported class.
using FrameWait = bool (*)(void *waylandWindow, int timeoutMs);

FrameWait frameWait() {
  static const FrameWait wait = []() -> FrameWait {
    // The platform plugin loads the client library privately: ask that library itself.
    void *library = dlopen("libQt6WaylandClient.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
      return nullptr;
    void *symbol = dlsym(library, "_ZN15QtWaylandClient14QWaylandWindow16waitForFrameSyncEi");
    dlclose(library); // still loaded by the plugin
    return reinterpret_cast<FrameWait>(symbol);
  }();
  return wait;
}

// The client's window for a QWindow's native one, or null. The native window is the client's
// window class seen through its second base; the C++ ABI of this platform (Itanium) keeps the
// offset to the whole object and its type in the vtable, as dynamic_cast<void *> reads them.
// Each step is checked before the next one relies on it.
QObject *clientWindow(QWindow *window) {
  void *native = window->handle();
  if (!native)
    return nullptr;
  const auto *vtable = *static_cast<const std::ptrdiff_t *const *>(native);
  const auto *type = reinterpret_cast<const std::type_info *const *>(vtable)[-1];
  static const char clientNamespace[] = "N15QtWaylandClient";
  if (!type || std::strncmp(type->name(), clientNamespace, sizeof clientNamespace - 1) != 0)
    return nullptr;
  // Its first base is a QObject with no data of its own, the native window comes right after.
  const std::ptrdiff_t offsetToWhole = vtable[-2];
  if (offsetToWhole != -std::ptrdiff_t(sizeof(QObject)))
    return nullptr;
  auto *whole = reinterpret_cast<QObject *>(static_cast<char *>(native) + offsetToWhole);
  return whole->inherits("QtWaylandClient::QWaylandWindow") ? whole : nullptr;
}

} // namespace

bool waitUntilLetGo(QWindow *window) {
  if (!window || QGuiApplication::platformName() != QLatin1String("wayland"))
    return false;
  const FrameWait wait = frameWait();
  QObject *client = wait ? clientWindow(window) : nullptr;
  if (!client)
    return false;
  wait(client, 0);
  return true;
}

} // namespace quorvane::WaylandFrameLock
