#include "QuorvaneApp/menubar/MenuBarController.h"

#include "QuorvaneApp/menubar/PopoverPlacement.h"
#include "QuorvaneApp/state/AppPreferences.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quorvane {

MenuBarController::MenuBarController(TrayFactory tray, QObject *parent)
    : QObject(parent), makeTray_(std::move(tray)), pointer_([] { return QCursor::pos(); }) {}

MenuBarController::~MenuBarController() {
  closePopover();
  tray_.reset();
}

void MenuBarController::follow(AppPreferences &preferences) {
  const auto apply = [this, &preferences] {
    if (preferences.showMenuBarIcon())
      installIfNeeded();
    else
      removeItem();
  };
  connect(&preferences, &AppPreferences::showMenuBarIconChanged, this, apply);
  apply();
}

void MenuBarController::installIfNeeded() {
  if (tray_ || !makeTray_)
    return;
  tray_ = makeTray_();
  if (tray_)
    tray_->onActivated = [this] { toggle(); };
}

void MenuBarController::removeItem() {
  closePopover();
  tray_.reset();
}

void MenuBarController::closePopover() {
  if (!popover_)
    return;
  QWindow *window = popover_;
  popover_.clear();
  window->hide();
  window->deleteLater();
}

void MenuBarController::handleFocusLoss() {
  if (!popover_)
    return;
  closedByFocus_.start();
  closePopover();
}

void MenuBarController::toggle() {
  if (!tray_)
    return;
  if (popoverShown()) {
    closePopover();
    return;
  }
  // The click that took the focus away already closed it.
  if (closedByFocus_.isValid() && closedByFocus_.elapsed() < reopenGuard.count())
    return;
  if (!makeContent_)
    return;
  closePopover();
  QWindow *window = makeContent_();
  if (!window)
    return;
  popover_ = window;
  const QPoint pointer = pointer_ ? pointer_() : QPoint();
  QScreen *screen = QGuiApplication::screenAt(pointer);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  window->setPosition(
      PopoverPlacement::place(window->size(), tray_->geometry(), pointer, available));
  connect(window, &QWindow::activeChanged, this, [this, window] {
    if (popover_ == window && !window->isActive())
      handleFocusLoss();
  });
  // Closed from inside (Esc, a row): forget it.
  connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
    if (!visible && popover_ == window)
      closePopover();
  });
  window->show();
  window->raise();
  window->requestActivate();
  emit popoverOpened(window);
}

} // namespace quorvane
