#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/shared/WindowActivation.h"
#include "QuorvaneApp/viewer/ViewerModel.h"
#include "QuorvaneCore/Uuid.h"

namespace quorvane {

ViewerWindows::ViewerWindows(Factory factory, QObject *parent)
    : QObject(parent), factory_(std::move(factory)) {}

ViewerWindows::~ViewerWindows() {
  for (const QPointer<QWindow> &window : std::as_const(windows_))
    delete window.data();
}

QWindow *ViewerWindows::open(const QUuid &id) {
  if (QWindow *existing = window(id)) {
    // Brought back for its item, the window shows that item, not a crop made in it since.
    if (auto *viewer = existing->findChild<ViewerModel *>())
      viewer->reload();
    QuietHides::instance().show(existing); // it may be closing still
    existing->raise();
    WindowActivation::request(existing);
    return existing;
  }
  QWindow *created = factory_ ? factory_(id) : nullptr;
  if (!created)
    return nullptr;
  windows_.insert(id, created);
  // Closing a viewer ends it; the next open makes a fresh one.
  connect(created, &QWindow::visibleChanged, this, [this, id, created](bool visible) {
    if (visible)
      return;
    if (windows_.value(id) == created)
      windows_.remove(id);
    // Its player and pictures go with it; the allocator keeps what they freed until told.
    connect(created, &QObject::destroyed, this, [this] {
      if (onWindowGone)
        onWindowGone();
    });
    created->deleteLater();
  });
  created->show();
  created->raise();
  WindowActivation::request(created);
  return created;
}

void ViewerWindows::open(const QString &id) {
  if (const std::optional<QUuid> uuid = parseUuid(id.toUpper()))
    open(*uuid);
}

int ViewerWindows::count() const {
  int n = 0;
  for (const QPointer<QWindow> &window : windows_)
    n += window ? 1 : 0;
  return n;
}

QWindow *ViewerWindows::window(const QUuid &id) const {
  return windows_.value(id).data();
}

} // namespace quorvane
