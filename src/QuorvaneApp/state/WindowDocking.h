#pragma once

#include "QuorvaneApp/state/WindowLayout.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Where the main window sits: the full window or docked as a panel at a screen edge, kept in
// front of other windows while docked when the user wants it. It frames the window it holds for
// each layout and remembers the layout and the full window's frame. Part of AppModel
// (AppModel.docking in QML).
class WindowDocking : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("part of AppModel")
  Q_PROPERTY(quorvane::WindowDocking::Layout layout READ layoutValue NOTIFY layoutChanged)
  Q_PROPERTY(bool keepPanelInFront READ keepPanelInFront WRITE setKeepPanelInFront NOTIFY
                 keepPanelInFrontChanged)

public:
  // The layouts as QML compares them; the same values as WindowLayout.
  enum Layout { Full, PanelLeft, PanelRight };
  Q_ENUM(Layout)

  // Starts from the layout last applied.
  explicit WindowDocking(QObject *parent = nullptr);

  WindowLayout layout() const { return layout_; }
  Layout layoutValue() const { return static_cast<Layout>(layout_); }
  // The side of its anchor on which the share picker prefers to open: below in the full
  // window, away from the screen edge when docked.
  static Qt::Edge shareEdgeFor(WindowLayout layout);
  Qt::Edge shareEdge() const { return shareEdgeFor(layout_); }
  bool keepPanelInFront() const { return keepPanelInFront_; }
  void setKeepPanelInFront(bool on);
  QWindow *window() const { return window_; }
  Q_INVOKABLE void attach(QWindow *window);
  void apply(WindowLayout layout, bool animate);
  Q_INVOKABLE void applyLayout(int layout, bool animate = true) {
    apply(static_cast<WindowLayout>(layout), animate);
  }
  // Whether the held window is kept above other windows.
  bool windowKeptInFront() const { return keptInFront_; }
  // Something outside the main window (the tray's popover) wants it shown and raised; the
  // application's window shell answers mainWindowRequested.
  void requestMainWindow() { emit mainWindowRequested(); }

signals:
  void layoutChanged();
  // A layout is about to be applied (the same one too): what floats over the window goes.
  void layoutApplying();
  void keepPanelInFrontChanged();
  void mainWindowRequested();

private:
  void applyWindowLevel();

  WindowLayout layout_ = WindowLayout::full;
  bool keepPanelInFront_ = true;
  bool keptInFront_ = false;
  QPointer<QWindow> window_;
  // The held window was framed for a layout (its first framing follows no other layout).
  bool windowFramed_ = false;
};

static_assert(WindowDocking::PanelRight == static_cast<int>(WindowLayout::panelRight));

} // namespace quorvane
