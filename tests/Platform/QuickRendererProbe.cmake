quorvane_test(QuickRendererProbeX11Tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/x11/QuickRendererProbeX11.cpp
  LIBS Platform
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/session --x11 --)
