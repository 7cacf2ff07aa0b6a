# The floating windows as a native Wayland client on a headless Wayland desktop (mutter, no
# XWayland): the hover preview as a pop-up of the card's window, docking told as the
# compositor's to place.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppWaylandWindowsSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/WaylandWindowsSession.cpp
    LIBS QuorvaneApp
    # A screen large enough that mutter does not maximise the full window as it opens.
    ENVIRONMENT "QT_QPA_PLATFORM=wayland;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0;QUORVANE_SESSION_SCREEN=1920x1080x24"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wayland --)
  target_include_directories(QuorvaneAppWaylandWindowsSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# Hides and closes of the windows while they draw, with the Wayland client's off-thread
# releases held back (a preloaded library, given to the suite alone): the process lives on.
if(TARGET QuorvaneApp AND TARGET WaylandLateDestroy)
  quorvane_test(QuorvaneAppWaylandHidesSession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/WaylandHidesSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=wayland;QT_QUICK_BACKEND=software;ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0;QUORVANE_SESSION_SCREEN=1920x1080x24"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --wayland --
            env LD_PRELOAD=$<TARGET_FILE:WaylandLateDestroy>)
  target_include_directories(QuorvaneAppWaylandHidesSession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
