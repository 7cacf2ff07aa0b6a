# The organising screens opened on a small real library, offscreen; the test writes light and
# dark PNGs of each screen to <build>/screens/organize for a person to look at.
quorvane_test(QuorvaneAppOrganizeViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/organize/OrganizeViews.cpp
  LIBS QuorvaneApp)
target_compile_definitions(QuorvaneAppOrganizeViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/organize")
