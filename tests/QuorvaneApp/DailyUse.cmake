# The real application in a private X session with openbox and xcompmgr, driven with xdotool:
# a drag through the rail onto a project, the preview above the scrim, a tray started late
# (trayer), the popover's Esc and outside click, Quit while the first tour is open. It writes
# a picture of the composited preview to <build>/screens/app.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppDailyUseSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/DailyUseSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --compositor --)
  target_include_directories(QuorvaneAppDailyUseSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppDailyUseSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/app")
endif()
# The menus and their keys as a person meets them, in a private X session with openbox, driven
# with xdotool; again at twice the scale (on a screen large enough for the doubled window). It
# writes pictures of the open menus, light and dark, to <build>/screens/menus. The Settings
# window reads the key store: a private D-Bus session with its own keyring answers, rather than
# a bus the X display would start and leave behind.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppMenusAndKeysSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/MenusAndKeysSession.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --keyring --)
  target_include_directories(QuorvaneAppMenusAndKeysSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppMenusAndKeysSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/menus")
  add_test(NAME QuorvaneAppMenusAndKeysSessionDoubleScale
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm --keyring --
            $<TARGET_FILE:QuorvaneAppMenusAndKeysSession>)
  set_tests_properties(QuorvaneAppMenusAndKeysSessionDoubleScale PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_SCALE_FACTOR=2;QUORVANE_SESSION_SCREEN=2600x1700x24"
    TIMEOUT 900)
endif()
