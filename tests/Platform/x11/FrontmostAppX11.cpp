// Runs under a private Xvfb display with openbox (see FrontmostApp.cmake).
#include "Platform/FrontmostApp.h"

#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace quorvane;

namespace {

// A plain X window with the class the test chooses, made active through the window manager.
class ClassedWindow {
public:
  explicit ClassedWindow(const QByteArray &instanceAndClass) {
    conn_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_icccm_set_wm_class(conn_, window_, static_cast<uint32_t>(instanceAndClass.size()),
                           instanceAndClass.constData());
    xcb_map_window(conn_, window_);
    xcb_flush(conn_);
  }
  ~ClassedWindow() {
    xcb_destroy_window(conn_, window_);
    xcb_disconnect(conn_);
  }
  void activate() {
    const char *name = "_NET_ACTIVE_WINDOW";
    auto reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = reply->atom;
    event.data.data32[0] = 2; // from a pager: the window manager obeys
    free(reply);
    xcb_send_event(conn_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(conn_);
  }

private:
  xcb_connection_t *conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
};

// Asks again while waiting: a request that reaches the window manager before it has taken the
// new window in is ignored.
std::optional<FrontmostApplication> waitFor(FrontmostAppProvider &provider, ClassedWindow &window,
                                            const QString &expectedName) {
  QElapsedTimer timer;
  timer.start();
  std::optional<FrontmostApplication> app;
  while (timer.elapsed() < 20000) {
    window.activate();
    app = provider.frontmost();
    if (app && app->name == expectedName)
      return app;
    QThread::msleep(50);
  }
  return app;
}

} // namespace

TEST(FrontmostAppX11, ActiveWindowNamesItsDesktopEntry) {
  test::TempHome home;
  const QString apps = home.dataHome() + "/applications";
  QDir().mkpath(apps);
  QFile desktop(apps + "/org.example.QuorvaneProbe.desktop");
  ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
  desktop.write("[Desktop Entry]\nType=Application\nName=Quorvane Probe\n"
                "StartupWMClass=QuorvaneProbe\nExec=true\n");
  desktop.close();

  X11FrontmostApp provider;
  ClassedWindow window(QByteArray("quorvaneprobe\0QuorvaneProbe\0", 28));
  const auto app = waitFor(provider, window, "Quorvane Probe");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name, "Quorvane Probe");
  EXPECT_EQ(app->bundleIdentifier, "org.example.QuorvaneProbe");

  // A class without a desktop entry: its class name, and no identifier.
  ClassedWindow other(QByteArray("stray\0Stray\0", 12));
  const auto stray = waitFor(provider, other, "Stray");
  ASSERT_TRUE(stray);
  EXPECT_EQ(stray->name, "Stray");
  EXPECT_FALSE(stray->bundleIdentifier);
}
