# The main window by keyboard alone, and as a screen reader reads it (with the accessibility
# bus of a private D-Bus session, read by a pyatspi client); both in a private X session, where
# the window has its full size.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppKeyboardWalk
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/KeyboardWalkSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppKeyboardWalk PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppKeyboardWalk PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/keyboard")

  quorvane_test(QuorvaneAppAccessibilityTreeSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/AccessibilityTreeSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --x11 -- dbus-run-session --)
  target_include_directories(QuorvaneAppAccessibilityTreeSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppAccessibilityTreeSession PRIVATE
    QUORVANE_DUMP_TREE="${CMAKE_CURRENT_SOURCE_DIR}/accessibility/dump-tree.py")
endif()


# The rail and the top bar offscreen: the focused control keeps the keys while counts and the
# highlighted destination change.
quorvane_test(QuorvaneAppFrameFocusViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frame/FrameFocusViews.cpp
  LIBS QuorvaneApp)
