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
