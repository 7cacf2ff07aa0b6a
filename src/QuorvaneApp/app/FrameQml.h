#pragma once

namespace quorvane {

// Registers the window-frame view models under the QML module "Quorvane.Frame" 1.0
// (NavigationRailModel, TopBarState, InspectorDetails). Call once before loading
// qml/frame/NavigationRail.qml, qml/frame/TopBar.qml or qml/inspector/InspectorView.qml.
void registerFrameQmlTypes();

} // namespace quorvane
