# The real main window under a private X session with a window manager: each rail destination
# and top-bar control clicked with xdotool shows something.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppNoBlankViewsSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/NoBlankViewsSession.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppNoBlankViewsSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppNoBlankViewsSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/app")
endif()

