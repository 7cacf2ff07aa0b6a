# The Settings window, the Storage & Cleanup screen and the onboarding tour offscreen; the test
# writes light and dark PNGs of each to <build>/screens/{settings,cleanup,onboarding}.
quorvane_test(QuorvaneAppThreeScreensViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cleanup/ThreeScreensViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppThreeScreensViews PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppThreeScreensViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
