# The tray icon as a StatusNotifierItem on a private D-Bus session: a tray watcher that starts
# after the icon takes it, its click reaches the popover with the tray's point.
if(TARGET QuorvaneApp)
  quorvane_test(QuorvaneAppTraySession
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tray/StatusNotifierItemSession.cpp
    LIBS QuorvaneApp
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    WRAPPER dbus-run-session --)
  target_include_directories(QuorvaneAppTraySession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
