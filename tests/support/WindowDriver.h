#pragma once

// Driving the app's real windows in a private X session as a person does: keys and the pointer
// through the X server (xdotool), and the items of a Qt Quick window found by what they show.

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace quorvane::test {

// Sends input through the X server and returns once the app's windows have had it, however long
// the server and a busy machine take to deliver it: it counts the input events the windows
// receive. Give it the window whose items it looks for.
class WindowDriver : public QObject {
public:
  explicit WindowDriver(QQuickWindow *window = nullptr);
  ~WindowDriver() override;

  void setWindow(QQuickWindow *window) { window_ = window; }
  QQuickWindow *window() const { return window_; }

  static bool xdotool(const QStringList &arguments);

  // A key or a combination such as "shift+F10"; true once the windows have had all its presses
  // (a shortcut takes them before any window sees them, and a popup that Escape closes may
  // never see the release: either tells the key has arrived).
  [[nodiscard]] bool key(const QString &keys);
  // `global` in Qt's coordinates; the X server's differ under QT_SCALE_FACTOR. True once a
  // window of the app under that point has seen the pointer arrive.
  [[nodiscard]] bool pointAt(const QPoint &global);
  // Moves there, then clicks (twice for a double click); true once the window has had the
  // button's releases.
  [[nodiscard]] bool clickAt(const QPoint &global, int button = 1, int times = 1);
  // Holds the button down, or lets it go where the pointer is; true once the window has had it.
  [[nodiscard]] bool buttonDown(int button = 1);
  [[nodiscard]] bool buttonUp(int button = 1);

  static QRectF sceneRect(QQuickItem *item);
  // The item's centre on the screen, in Qt's coordinates.
  static QPoint centreOf(QQuickItem *item);
  // The first visible item under `root`, depth first, that matches.
  static QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match);
  QQuickItem *named(const QString &objectName) const;
  // The item context menu shown in the window, if any: the popup owns the item drawn there.
  QObject *openItemMenu() const;
  // The collection of the main window's items (the grid, the list or the Timeline).
  QQuickItem *collection() const;
  // The grid card or list row that draws the item with this id.
  QQuickItem *cellOf(const QString &itemId) const;
  // Saves what the window shows as <dir>/<name>[-<scale>x].png.
  bool save(const QString &dir, const QString &name) const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QQuickWindow *window_ = nullptr;
  int presses_ = 0;
  int releases_ = 0;
  int buttonPresses_ = 0;
  int buttonReleases_ = 0;
  QPoint lastPointer_{-1, -1};
};

} // namespace quorvane::test
