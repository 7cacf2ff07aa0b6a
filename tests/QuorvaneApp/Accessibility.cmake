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

  # Every window by keys alone and as a screen reader reads it (main window and inspector,
  # docked panel, tray popover in a tray that trayer draws, viewer, Settings, tour), with the
  # focus marks measured on the drawn pixels, light and dark.
  quorvane_test(QuorvaneAppEveryWindowByKeysSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/EveryWindowByKeysSession.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/ReaderTree.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --keyring --)
  target_include_directories(QuorvaneAppEveryWindowByKeysSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppEveryWindowByKeysSession PRIVATE
    QUORVANE_DUMP_TREE="${CMAKE_CURRENT_SOURCE_DIR}/accessibility/dump-tree.py")

  # The main window at its smallest size and in a half-screen tile, light and dark; again at
  # twice the scale. Pictures in <build>/screens/smallest.
  quorvane_test(QuorvaneAppSmallestWindowSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/SmallestWindowSession.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --)
  target_include_directories(QuorvaneAppSmallestWindowSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppSmallestWindowSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/smallest")
  add_test(NAME QuorvaneAppSmallestWindowSessionDoubleScale
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm --
            $<TARGET_FILE:QuorvaneAppSmallestWindowSession>)
  set_tests_properties(QuorvaneAppSmallestWindowSessionDoubleScale PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_SCALE_FACTOR=2;QUORVANE_SESSION_SCREEN=2600x1700x24"
    TIMEOUT 900)

  # An item's context menu opened from the keyboard: its colours after a change of appearance at
  # run time, and the screen reader's view of it; again at twice the scale. Pictures in
  # <build>/screens/item-menu.
  quorvane_test(QuorvaneAppItemMenuSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/ItemMenuSession.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/WindowDriver.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm -- dbus-run-session --)
  target_include_directories(QuorvaneAppItemMenuSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppItemMenuSession PRIVATE
    QUORVANE_DUMP_TREE="${CMAKE_CURRENT_SOURCE_DIR}/accessibility/dump-tree.py"
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/item-menu")
  add_test(NAME QuorvaneAppItemMenuSessionDoubleScale
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm -- dbus-run-session --
            $<TARGET_FILE:QuorvaneAppItemMenuSession>)
  set_tests_properties(QuorvaneAppItemMenuSessionDoubleScale PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;QT_ACCESSIBILITY=1;QT_SCALE_FACTOR=2;QUORVANE_SESSION_SCREEN=2600x1700x24"
    TIMEOUT 900)
endif()


# The rail and the top bar offscreen: the focused control keeps the keys while counts and the
# highlighted destination change.
quorvane_test(QuorvaneAppFrameFocusViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frame/FrameFocusViews.cpp
  LIBS QuorvaneApp)
