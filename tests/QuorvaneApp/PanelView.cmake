# The docked panel offscreen over a real store: real clicks on its chips, Select / Done, the
# bulk bar and the delete confirmation; light and dark PNGs to <build>/screens/panel.
quorvane_test(QuorvaneAppPanelViewTests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel/PanelViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppPanelViewTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppPanelViewTests PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/panel")
