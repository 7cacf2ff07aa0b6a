# The browsing views opened on a seeded library, offscreen; the test also writes PNGs of the
# grid, list and timeline to <build>/screens/browsing for a person to look at.
quorvane_test(QuorvaneAppViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/browsing/BrowsingViews.cpp
  LIBS QuorvaneApp)
target_compile_definitions(QuorvaneAppViewTests PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/browsing")
