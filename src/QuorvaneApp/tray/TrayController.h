#pragma once

#include "QuorvaneApp/tray/TrayIcon.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvane {

class AppPreferences;

// The tray icon and its popover. The icon is installed while the "show menu bar icon"
// preference is on (and only where the application opened its store and the desktop has or may
// later get a tray: see shouldInstall). A click opens a freshly built popover beside the icon;
// a second click, a click elsewhere, Esc or any row closes it. It opens under the icon where
// the tray tells where that is, else centred on the screen. The popover grabs the keyboard
// and the pointer while open, as a menu does, so Esc and an outside click reach it even when
// the window manager never gives it the focus. Main thread only.
class TrayController : public QObject {
  Q_OBJECT

public:
  using TrayFactory = std::function<std::unique_ptr<TrayIcon>()>;
  // Makes the popover's window (not yet shown); null when it cannot.
  using ContentFactory = std::function<QWindow *()>;
  // A click on the icon right after the popover closed by losing focus is the same click.
  static constexpr std::chrono::milliseconds reopenGuard{250};

  explicit TrayController(TrayFactory tray, QObject *parent = nullptr);
  ~TrayController() override;

  // Whether the application installs a tray icon at all.
  static bool shouldInstall(bool storeOpened, bool trayAvailable) {
    return storeOpened && trayAvailable;
  }

  void setContentFactory(ContentFactory factory) { makeContent_ = std::move(factory); }
  // Installs or removes the icon as the preference says now and whenever it changes.
  void follow(AppPreferences &preferences);

  void installIfNeeded();
  void removeItem();
  void toggle();
  void closePopover();

  // The popover lost the focus (a click elsewhere): it closes, and a click on the icon that
  // arrives right after does not open it again.
  void handleFocusLoss();

  bool installed() const { return tray_ != nullptr; }
  // Where the icon sits in the tray; empty while no tray shows it.
  QRect iconGeometry() const { return tray_ ? tray_->geometry() : QRect(); }
  QWindow *popover() const { return popover_; }
  bool popoverShown() const { return popover_ && popover_->isVisible(); }
  // Whether the open popover holds the keyboard and pointer grabs.
  bool popoverGrabbed() const { return popover_ && grabbed_; }

signals:
  void popoverOpened(QWindow *popover);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void grabInput();

  TrayFactory makeTray_;
  ContentFactory makeContent_;
  std::unique_ptr<TrayIcon> tray_;
  QPointer<QWindow> popover_;
  QElapsedTimer closedByFocus_;
  bool grabbed_ = false;
  int grabTries_ = 0;
};

} // namespace quorvane
