/*
 * Checks, from made-up environments, which Qt platform list is preferred and, from platform names,
 * whether windows can be placed; no display is opened, since the rules are called as plain
 * functions.
 */
#include "Platform/DisplaySession.h"

#include <gtest/gtest.h>

namespace {

using quorvane::DisplaySession::preferredPlatform;
using quorvane::DisplaySession::windowsPlaceable;

// X11 through XWayland first where both are there, Wayland where only it is, the user's choice
// always; outside a Wayland session Qt's own choice.
TEST(DisplaySession, PlatformFollowsTheSession) {
  struct Case {
    const char *name;
    QStringList variables;
    QByteArray expected;
  };
  const Case cases[] = {
      {"X11 session", {"DISPLAY=:0"}, ""},
      {"Wayland with XWayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}, "xcb;wayland"},
      {"Wayland without XWayland", {"WAYLAND_DISPLAY=wayland-0"}, "wayland;xcb"},
      {"an empty DISPLAY is none", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY="}, "wayland;xcb"},
      {"the user's platform",
       {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "QT_QPA_PLATFORM=wayland"},
       ""},
      {"no display at all", {}, ""},
  };
  for (const Case &c : cases) {
    QProcessEnvironment environment;
    // The split is at the first "=" only. "DISPLAY=" therefore inserts the name with an empty
    // value: the variable is present yet must count as absent, giving "wayland;xcb" just as in the
    // row without it.
    for (const QString &variable : c.variables)
      environment.insert(variable.section(QLatin1Char('='), 0, 0),
                         variable.section(QLatin1Char('='), 1));
    EXPECT_EQ(preferredPlatform(environment), c.expected) << c.name;
  }
  EXPECT_TRUE(windowsPlaceable(QStringLiteral("xcb")));
  EXPECT_TRUE(windowsPlaceable(QStringLiteral("offscreen")));
  EXPECT_FALSE(windowsPlaceable(QStringLiteral("wayland")));
  EXPECT_FALSE(windowsPlaceable(QStringLiteral("wayland-egl")));
}

} // namespace
