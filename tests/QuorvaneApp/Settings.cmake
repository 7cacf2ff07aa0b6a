# The Settings window's key field against a real secret service, and where there is none.
quorvane_test(QuorvaneAppSettingsKeySession
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings/SettingsKeySession.cpp
  LIBS QuorvaneApp
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --keyring --)
target_include_directories(QuorvaneAppSettingsKeySession PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME QuorvaneAppSettingsNoKeyring
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --
          env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvane-bus
          QUORVANE_KEYCHAIN_EXPECT=none $<TARGET_FILE:QuorvaneAppSettingsKeySession>)
set_tests_properties(QuorvaneAppSettingsNoKeyring PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
