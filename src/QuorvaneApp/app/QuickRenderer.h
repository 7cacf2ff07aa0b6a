#pragma once

namespace quorvane::QuickRenderer {

// Picks the scene graph for every Qt Quick window of the process (QuickRendererChoice): to be
// called once the application object exists and before the first window is made.
void chooseBeforeFirstWindow();

} // namespace quorvane::QuickRenderer
