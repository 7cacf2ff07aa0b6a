# The docked panel's cards in a list over a real library, offscreen, clicked with real mouse
# events; the test also writes PNGs of the cards, light and dark, to <build>/screens/panel-card
# for a person to look at.
quorvane_test(QuorvaneAppPanelCardViews
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel/PanelCardViews.cpp
  LIBS QuorvaneApp)
target_include_directories(QuorvaneAppPanelCardViews PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(QuorvaneAppPanelCardViews PRIVATE
  QUORVANE_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens/panel-card")
