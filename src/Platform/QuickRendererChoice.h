#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace quorvane {

// Tells the name of the OpenGL renderer the windowing system offers (GL_RENDERER).
class OpenGlRendererProbe {
public:
  virtual ~OpenGlRendererProbe() = default;
  // Empty when no OpenGL context can be made.
  virtual QString rendererName() = 0;
};

// Reads it through a context on an offscreen surface. Needs the QGuiApplication; main thread.
class ContextRendererProbe : public OpenGlRendererProbe {
public:
  QString rendererName() override;
};

// Which scene graph draws the Qt Quick windows. On a machine whose OpenGL is a software
// rasteriser (Mesa's llvmpipe and kin on a machine without a GPU), Qt Quick's own software
// renderer draws and updates the window in a fraction of the CPU time; a real GPU keeps Qt's
// default. A backend the user set in the environment always wins.
namespace QuickRendererChoice {

enum class Renderer {
  Default,  // Qt's choice (its hardware-accelerated scene graph, or the user's)
  Software, // Qt Quick's software renderer
};

// Whether the renderer name is one of the CPU rasterisers.
bool isSoftwareRasteriser(const QString &rendererName);
// The choice for this environment; the probe is asked only when the user chose nothing.
Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe);

} // namespace QuickRendererChoice

} // namespace quorvane
