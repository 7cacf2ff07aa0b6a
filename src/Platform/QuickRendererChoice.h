#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace quorvane {

// Tells what OpenGL the windowing system offers.
class OpenGlRendererProbe {
public:
  virtual ~OpenGlRendererProbe() = default;
  // Whether OpenGL can reach a GPU at all here; asked first, as it costs next to nothing.
  virtual bool gpuReachable() = 0;
  // The renderer's name (GL_RENDERER); empty when no OpenGL context can be made.
  virtual QString rendererName() = 0;
};

// On X11 a GPU is reachable through the server's DRI3 or DRI2 (Mesa's drivers) or NVIDIA's own
// GLX; elsewhere it is assumed. The name is read through a context on an offscreen surface,
// which loads the OpenGL driver (for llvmpipe about 60 MB and half a second). Needs the
// QGuiApplication; main thread.
class ContextRendererProbe : public OpenGlRendererProbe {
public:
  bool gpuReachable() override;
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
// The choice for this environment; the probe is asked only when the user chose nothing, and
// for the renderer's name only when a GPU is reachable.
Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe);

} // namespace QuickRendererChoice

} // namespace quorvane
