#include "Platform/QuickRendererChoice.h"

#include <gtest/gtest.h>

using namespace quorvane;
using Renderer = QuickRendererChoice::Renderer;

namespace {

// What this machine's servers offered, measured with xdpyinfo and Qt's screen names: Xvfb
// 21.1.7, and Xwayland 22.1.9 under mutter --headless without a GPU ("Failed to initialize
// glamor, falling back to sw"). The others are as their servers document them.
DisplayFacts xvfb() {
  return {true, {}, {QStringLiteral("screen")}};
}
DisplayFacts xwaylandWithoutGlamor() {
  return {true, {}, {QStringLiteral("XWAYLAND0")}};
}
DisplayFacts xorgWithDri() {
  return {true, {QStringLiteral("DRI2"), QStringLiteral("DRI3")}, {QStringLiteral("eDP-1")}};
}

class FixedProbe : public OpenGlRendererProbe {
public:
  explicit FixedProbe(QString name, DisplayFacts facts = xorgWithDri())
      : name_(std::move(name)), facts_(std::move(facts)) {}
  DisplayFacts displayFacts() override {
    ++askedFacts;
    return facts_;
  }
  QString rendererName() override {
    ++asked;
    return name_;
  }
  int askedFacts = 0;
  int asked = 0;

private:
  QString name_;
  DisplayFacts facts_;
};

} // namespace

// The renderer strings Mesa and the GPU drivers report, and what the window is drawn with.
TEST(QuickRendererChoiceTest, SoftwareOnlyWhenOpenGlIsACpuRasteriser) {
  struct Case {
    const char *renderer;
    Renderer expected;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::Software},
      {"LLVMPIPE (LLVM 11.0.1, 128 bits)", Renderer::Software},
      {"softpipe", Renderer::Software},
      {"Software Rasterizer", Renderer::Software},
      {"Mesa DRI swrast", Renderer::Software},
      {"SWR (LLVM 6.0, 256 bits)", Renderer::Software},
      {"AMD Radeon Graphics (renoir, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Renderer::Default},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Renderer::Default},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Renderer::Default},
      {"virgl (LLVM 15.0.6)", Renderer::Default},
      {"Swrve GPU", Renderer::Default},
      // No context at all (no display, no OpenGL): Qt picks what it can.
      {"", Renderer::Default},
  };
  for (const Case &c : cases) {
    FixedProbe probe{QString::fromLatin1(c.renderer)};
    EXPECT_EQ(QuickRendererChoice::choose(QProcessEnvironment(), probe), c.expected) << c.renderer;
  }
}

// What the server offers says whether a GPU can be reached; only an X server that is not
// Xwayland and offers no DRI says no for sure.
TEST(QuickRendererChoiceTest, GpuReachFromWhatTheServerOffers) {
  using Reach = QuickRendererChoice::GpuReach;
  QProcessEnvironment wayland;
  wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
  struct Case {
    const char *server;
    DisplayFacts facts;
    QProcessEnvironment environment;
    Reach expected;
  } cases[] = {
      {"Xvfb", xvfb(), {}, Reach::None},
      {"a VNC server", {true, {}, {QStringLiteral("VNC-0")}}, {}, Reach::None},
      {"Xorg with DRI", xorgWithDri(), {}, Reach::Offered},
      {"Xorg, NVIDIA's driver", {true, {QStringLiteral("NV-GLX")}, {}}, {}, Reach::Offered},
      {"Xwayland with glamor",
       {true, {QStringLiteral("DRI3")}, {QStringLiteral("XWAYLAND0")}},
       {},
       Reach::Offered},
      {"Xwayland without glamor", xwaylandWithoutGlamor(), {}, Reach::Unknown},
      {"Xwayland without glamor, naming itself",
       {true, {QStringLiteral("XWAYLAND")}, {QStringLiteral("screen")}},
       {},
       Reach::Unknown},
      {"an X server without DRI in a Wayland session", xvfb(), wayland, Reach::Unknown},
      {"no X server (Wayland, a framebuffer)", {}, {}, Reach::Unknown},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QuickRendererChoice::gpuReach(c.facts, c.environment), c.expected) << c.server;
}

// Where no GPU can be reached the software renderer is chosen without loading an OpenGL driver
// to read its name (the costly part of the probe); where that is in doubt OpenGL's own name
// decides, and without a context Qt keeps its choice.
TEST(QuickRendererChoiceTest, ReadsTheRendererOnlyWhereAGpuMayBeReached) {
  struct Case {
    const char *server;
    DisplayFacts facts;
    const char *renderer;
    Renderer expected;
    int namesAsked;
  } cases[] = {
      {"Xvfb", xvfb(), "AMD Radeon Graphics", Renderer::Software, 0},
      {"Xwayland without glamor on a GPU", xwaylandWithoutGlamor(),
       "AMD Radeon Graphics (renoir, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Renderer::Default, 1},
      {"Xwayland without glamor, Mesa's rasteriser", xwaylandWithoutGlamor(),
       "llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::Software, 1},
      {"Xwayland without glamor, no context", xwaylandWithoutGlamor(), "", Renderer::Default, 1},
      {"no X server", {}, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Renderer::Default, 1},
  };
  for (const Case &c : cases) {
    FixedProbe probe{QString::fromLatin1(c.renderer), c.facts};
    EXPECT_EQ(QuickRendererChoice::choose(QProcessEnvironment(), probe), c.expected) << c.server;
    EXPECT_EQ(probe.asked, c.namesAsked) << c.server;
  }
}

// A backend the user set wins, and the probe (a context made and thrown away) is not paid for;
// an empty variable is no choice.
TEST(QuickRendererChoiceTest, UserBackendWinsWithoutProbing) {
  struct Case {
    const char *variable;
    const char *value;
    Renderer expected;
    int probes;
  };
  const Case cases[] = {
      {"QT_QUICK_BACKEND", "rhi", Renderer::Default, 0},
      {"QT_QUICK_BACKEND", "software", Renderer::Default, 0},
      {"QSG_RHI_BACKEND", "opengl", Renderer::Default, 0},
      {"QSG_RHI_BACKEND", "vulkan", Renderer::Default, 0},
      {"QT_QUICK_BACKEND", "", Renderer::Software, 1},
      {"QSG_RHI_BACKEND", "", Renderer::Software, 1},
  };
  for (const Case &c : cases) {
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
    FixedProbe probe{QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")};
    EXPECT_EQ(QuickRendererChoice::choose(environment, probe), c.expected)
        << c.variable << "=" << c.value;
    EXPECT_EQ(probe.asked, c.probes) << c.variable << "=" << c.value;
    EXPECT_EQ(probe.askedFacts, c.probes) << c.variable << "=" << c.value;
  }
}
