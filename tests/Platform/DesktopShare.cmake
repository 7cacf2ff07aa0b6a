# Mail through the desktop against a stand-in mail portal on a private D-Bus session, and
# through xdg-email when no portal answers.
quorvane_test(PlatformDesktopShareTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DesktopShareSession.cpp
  LIBS Platform
  WRAPPER dbus-run-session --)
