#include "QuorvaneApp/tray/TrayController.h"

#include "QuorvaneApp/shared/QuietHides.h"
#include "QuorvaneApp/shared/WindowActivation.h"
#include "QuorvaneApp/state/AppPreferences.h"
#include "QuorvaneApp/tray/PopoverPlacement.h"

#include "Platform/DisplaySession.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace quorvane {

TrayController::TrayController(TrayFactory tray, QObject *parent)
    : QObject(parent), makeTray_(std::move(tray)) {}

TrayController::~TrayController() {
  closePopover();
  tray_.reset();
}

void TrayController::follow(AppPreferences &preferences) {
  const auto apply = [this, &preferences] {
    if (preferences.showMenuBarIcon())
      installIfNeeded();
    else
      removeItem();
  };
  connect(&preferences, &AppPreferences::showMenuBarIconChanged, this, apply);
  apply();
}

void TrayController::installIfNeeded() {
  if (tray_ || !makeTray_)
    return;
  tray_ = makeTray_();
  if (tray_)
    tray_->onActivated = [this] { toggle(); };
}

void TrayController::removeItem() {
  closePopover();
  tray_.reset();
}

void TrayController::closePopover() {
  if (!popover_)
    return;
  QWindow *window = popover_;
  popover_.clear();
  qApp->removeEventFilter(this);
  if (grabbed_) {
    window->setKeyboardGrabEnabled(false);
    window->setMouseGrabEnabled(false);
  }
  grabbed_ = false;
  QuietHides::instance().hide(window, QuietHides::After::Delete);
}

void TrayController::handleFocusLoss() {
  if (!popover_)
    return;
  closedByFocus_.start();
  closePopover();
}

void TrayController::toggle() {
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
  // A Wayland pop-up needs a parent window and the click that opened it, and the click was the
  // tray's: there the popover is a window of its own, which the compositor places.
  if (!DisplaySession::windowsPlaceable())
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
  // The screen of the icon, or of the point the tray was clicked at; else the primary one.
  const QRect iconGeometry = tray_->geometry();
  const std::optional<QPoint> clickPoint = tray_->clickPoint();
  QScreen *screen = nullptr;
  if (iconGeometry.isValid() && !iconGeometry.isEmpty())
    screen = QGuiApplication::screenAt(iconGeometry.center());
  else if (clickPoint)
    screen = QGuiApplication::screenAt(*clickPoint);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  window->setPosition(PopoverPlacement::place(window->size(), iconGeometry, clickPoint, available));
  connect(window, &QWindow::activeChanged, this, [this, window] {
    if (popover_ == window && !window->isActive())
      handleFocusLoss();
  });
  // Closed from inside (Esc, a row): forget it.
  connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
    if (!visible && popover_ == window)
      closePopover();
  });
  grabbed_ = false;
  grabTries_ = 0;
  qApp->installEventFilter(this);
  window->show();
  window->raise();
  // Not while the focus window just closed (a row of the last popover): the grab takes the keys.
  WindowActivation::request(window);
  emit popoverOpened(window);
}

void TrayController::grabInput() {
  if (!popover_ || grabbed_ || !popover_->isExposed())
    return;
  const bool keyboard = popover_->setKeyboardGrabEnabled(true);
  const bool pointer = keyboard && popover_->setMouseGrabEnabled(true);
  if (keyboard && pointer) {
    grabbed_ = true;
    return;
  }
  if (keyboard)
    popover_->setKeyboardGrabEnabled(false);
  // Another client (the tray's own click) may hold a grab for a moment: try again shortly.
  if (++grabTries_ < 20)
    QTimer::singleShot(50, this, &TrayController::grabInput);
}

bool TrayController::eventFilter(QObject *watched, QEvent *event) {
  if (!popover_)
    return false;
  switch (event->type()) {
  case QEvent::Expose:
    if (watched == popover_)
      QTimer::singleShot(0, this, &TrayController::grabInput);
    break;
  case QEvent::KeyPress:
    // Grabbed keys go to the application's focus window when it has one, else to the popover.
    if (qobject_cast<QWindow *>(watched) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
      closePopover();
      return true;
    }
    break;
  case QEvent::MouseButtonPress: {
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
      break;
    // Under the pointer grab every press comes to the popover, outside ones too.
    const auto *press = static_cast<QMouseEvent *>(event);
    if (window != popover_) {
      handleFocusLoss();
    } else if (!QRect(QPoint(), popover_->size()).contains(press->position().toPoint())) {
      handleFocusLoss();
      return true;
    }
    break;
  }
  default:
    break;
  }
  return false;
}

} // namespace quorvane
