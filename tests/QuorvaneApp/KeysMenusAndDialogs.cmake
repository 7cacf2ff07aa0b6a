# The real main window in a private X session with openbox, driven with xdotool: the rail's
# arrow keys, Ctrl+Alt+I, Escape in search, the Settings tabs' focus, the hover preview beside
# an open menu and the region picker, the desktop dialogs light and dark (pictures in
# <build>/screens/keys). The Settings window reads the key store: a private D-Bus session with
# its own keyring answers, rather than a bus the X display would start and leave behind.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppKeysMenusAndDialogsSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/KeysMenusAndDialogsSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wm --keyring --)
  target_include_directories(QuorvaneAppKeysMenusAndDialogsSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(QuorvaneAppKeysMenusAndDialogsSession PRIVATE
    QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/keys")
endif()
