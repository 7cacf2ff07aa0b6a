# The logo mark on the hardware scene graph of a real X display (no software fallback), at
# scale 1 and 2; the test writes its pictures to <build>/screens/logo.
quorvane_test(QuorvaneUILogoMarkSession
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LogoMarkSession.cpp
  LIBS QuorvaneUI
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=1"
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --x11 --)
target_compile_definitions(QuorvaneUILogoMarkSession PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/logo")
add_test(NAME QuorvaneUILogoMarkSessionAt2x
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/session --x11 -- $<TARGET_FILE:QuorvaneUILogoMarkSession>)
set_tests_properties(QuorvaneUILogoMarkSessionAt2x PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=2" TIMEOUT 300)
