#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quorvane {

// What the display server says of the ways a client's OpenGL could reach a GPU.
struct DisplayFacts {
  bool x11 = false;       // the application talks to an X server
  QStringList extensions; // of "DRI3", "DRI2", "NV-GLX" and "XWAYLAND", those it offers
  QStringList outputs;    // its screens' names (RandR outputs: "XWAYLAND0" under Xwayland)
};

// Tells what OpenGL the windowing system offers.
class OpenGlRendererProbe {
public:
  virtual ~OpenGlRendererProbe() = default;
  // What the display server offers; asked first, as it costs next to nothing.
  virtual DisplayFacts displayFacts() = 0;
  // The renderer's name (GL_RENDERER); empty when no OpenGL context can be made.
  virtual QString rendererName() = 0;
};

// The facts are asked of the application's X connection. The name is read through a context on
// an offscreen surface, which loads the OpenGL driver (for llvmpipe about 60 MB and half a
// second). Needs the QGuiApplication; main thread.
class ContextRendererProbe : public OpenGlRendererProbe {
public:
  DisplayFacts displayFacts() override;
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

enum class GpuReach {
  Offered, // the server hands clients a GPU's buffers (DRI3, DRI2) or brings NVIDIA's GLX
  None,    // an X server that offers neither (Xvfb, a VNC or remote display): Mesa's CPU
           // rasteriser draws
  Unknown, // not X (Wayland, a framebuffer), or Xwayland without DRI: its DRI3 comes from
           // glamor, which a machine with a GPU may still lack; OpenGL's own name tells
};

// Whether the renderer name is one of the CPU rasterisers.
bool isSoftwareRasteriser(const QString &rendererName);
// What the display server's facts say of a GPU; WAYLAND_DISPLAY in the environment marks an
// X server as Xwayland where its screens' names do not.
GpuReach gpuReach(const DisplayFacts &facts, const QProcessEnvironment &environment);
// The choice for this environment; the probe is asked only when the user chose nothing, and
// for the renderer's name only when a GPU may be reachable.
Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe);

} // namespace QuickRendererChoice

} // namespace quorvane
