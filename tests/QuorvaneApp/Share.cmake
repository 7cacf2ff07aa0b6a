# The share picker and the message banner drawn offscreen over a real hub; the test also writes
# PNGs of both, light and dark, to <build>/screens/share for a person to look at.
quorvane_test(QuorvaneAppShareViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/share/ShareViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppShareViewTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppShareViewTests PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/share")
