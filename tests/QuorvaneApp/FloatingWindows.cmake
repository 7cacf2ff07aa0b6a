# The viewer, the hover preview and the tray popover as real windows under a private X session
# with a window manager: clicks through the preview, Esc and an outside click on the popover;
# the test also writes light and dark PNGs of each to <build>/screens/floating.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppFloatingWindowsSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewer/FloatingWindowsSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppFloatingWindowsSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppFloatingWindowsSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/floating")
endif()
