# The real application under a private X session with a window manager: main window drawn,
# default folder watched, an imported screenshot searchable, a second launch handing over.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppStartupSession
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm --
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/launch-and-grab.sh
                   $<TARGET_FILE:quorvane> ${CMAKE_CURRENT_BINARY_DIR}/startup/main-window.png)
  set_tests_properties(QuorvaneAppStartupSession PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;QT_LOGGING_RULES=qt.qpa.*=false")
endif()

# The one-time screenshot-folder offer through the desktop's own message box.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppRedirectOfferSession
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wm --
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/redirect-offer.sh $<TARGET_FILE:quorvane>)
  set_tests_properties(QuorvaneAppRedirectOfferSession PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;QT_LOGGING_RULES=qt.qpa.*=false")
endif()

# FFmpeg's libraries are not among those the program loads at start.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppStartsWithoutMediaLibraries
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/no-media-libraries.sh
                   $<TARGET_FILE:quorvane>)
  set_tests_properties(QuorvaneAppStartsWithoutMediaLibraries PROPERTIES TIMEOUT 60)
endif()

# On a Wayland desktop without XWayland the app starts as a native Wayland client and its
# window is shown; where XWayland is there too it runs through X11.
if(TARGET quorvane)
  add_test(NAME QuorvaneAppWaylandStartSession
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wayland --
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/wayland-start.sh
                   $<TARGET_FILE:quorvane> ${CMAKE_CURRENT_BINARY_DIR}/startup/wayland.log wayland)
  add_test(NAME QuorvaneAppXWaylandStartSession
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --xwayland --
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/wayland-start.sh
                   $<TARGET_FILE:quorvane> ${CMAKE_CURRENT_BINARY_DIR}/startup/xwayland.log xcb)
  set_tests_properties(QuorvaneAppWaylandStartSession QuorvaneAppXWaylandStartSession PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# Quit by TERM with the popover just opened and the windows still drawing, on native Wayland:
# the compositor's answers to their last frames are handled on the client's own thread, held
# back here (a preloaded library) so that a window torn down meanwhile would meet it; the app
# must still end with status 0.
if(TARGET quorvane AND TARGET WaylandLateDestroy)
  add_test(NAME QuorvaneAppWaylandQuitSession
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --wayland --
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/startup/wayland-start.sh
                   $<TARGET_FILE:quorvane> ${CMAKE_CURRENT_BINARY_DIR}/startup/wayland-quit.log wayland)
  set_tests_properties(QuorvaneAppWaylandQuitSession PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0;QUORVANE_APP_PRELOAD=$<TARGET_FILE:WaylandLateDestroy>")
endif()
