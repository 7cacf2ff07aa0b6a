#pragma once

#include "QuorvaneApp/shared/HeapRelease.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWindow>

#include <functional>

namespace quorvane {

// One viewer window per item id: opening an id that already has a window brings that window
// forward, showing that item again, instead of making another. A closed window is forgotten.
class ViewerWindows : public QObject {
  Q_OBJECT

public:
  // Makes the (not yet shown) window for an item; null when it cannot.
  using Factory = std::function<QWindow *(const QUuid &)>;

  explicit ViewerWindows(Factory factory, QObject *parent = nullptr);
  ~ViewerWindows() override;

  QWindow *open(const QUuid &id);
  // From QML: an item id in either letter case; anything else opens nothing.
  Q_INVOKABLE void open(const QString &id);

  int count() const;
  QWindow *window(const QUuid &id) const;

  // Called once a closed window is gone: what its movie or picture used is handed back to the
  // system (tests count the calls).
  std::function<void()> onWindowGone = [] { HeapRelease::soon(); };

private:
  Factory factory_;
  QHash<QUuid, QPointer<QWindow>> windows_;
};

} // namespace quorvane
