#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <chrono>

namespace quorvane {

class AppModel;

// Whether the window manager took the docked panel's frame. A tiling compositor (sway) keeps
// the window at the size of its tile: the panel's narrow layout then fills a fraction of a wide
// window whose rest is never drawn. A while after each docking, and again as long once more (a
// busy compositor may answer late), a window still far wider than the panel is taken back to
// the full layout and the refusal is reported. On a native Wayland
// session, where the compositor places every window, the first docking reports that the panel
// stays where the compositor put it. Main thread only.
class DockGeometryCheck : public QObject {
  Q_OBJECT

public:
  // How long a window manager may take to apply a new frame.
  static constexpr std::chrono::milliseconds defaultSettle{800};

  explicit DockGeometryCheck(AppModel &model, std::chrono::milliseconds settle = defaultSettle,
                             QObject *parent = nullptr);

  bool pending() const { return timer_.isActive(); }
  // For tests: whether windows can be placed (else from the running platform).
  void setWindowsPlaceable(bool placeable) { placeable_ = placeable; }

  // A docked panel's size counts as taken while it is no wider than half again the panel's
  // width (a window manager may add a border or round to its size steps).
  static bool taken(const QSize &actual);

signals:
  // The window kept another size and is a full window again.
  void refused();
  // Docked where the compositor places windows itself (said once).
  void placedByDesktop();

private:
  void applying();
  void check();

  AppModel &model_;
  QTimer timer_;
  bool placeable_;
  bool secondLook_ = false;
  bool placedByDesktopSaid_ = false;
};

} // namespace quorvane
