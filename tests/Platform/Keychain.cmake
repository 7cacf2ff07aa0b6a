# The key store against a real secret service: gnome-keyring in a private D-Bus session.
quorvane_test(PlatformKeychainTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/KeychainStoreSession.cpp
  LIBS Platform
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --keyring --)
# The same suite where no session bus (hence no secret service) can be reached.
add_test(NAME PlatformKeychainNoServiceTests
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --
          env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvane-bus
          QUORVANE_KEYCHAIN_EXPECT=none $<TARGET_FILE:PlatformKeychainTests>)
set_tests_properties(PlatformKeychainNoServiceTests PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
# And with a session bus on which nothing provides the secret service (no keyring running).
add_test(NAME PlatformKeychainNoKeyringTests
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --
          dbus-run-session --config-file=${CMAKE_CURRENT_SOURCE_DIR}/bus-without-services.conf --
          env QUORVANE_KEYCHAIN_EXPECT=none $<TARGET_FILE:PlatformKeychainTests>)
set_tests_properties(PlatformKeychainNoKeyringTests PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
