#include "Platform/QuickRendererChoice.h"

#include <gtest/gtest.h>

using namespace quorvane;
using Renderer = QuickRendererChoice::Renderer;

namespace {

class FixedProbe : public OpenGlRendererProbe {
public:
  explicit FixedProbe(QString name, bool gpu = true) : name_(std::move(name)), gpu_(gpu) {}
  bool gpuReachable() override {
    ++askedGpu;
    return gpu_;
  }
  QString rendererName() override {
    ++asked;
    return name_;
  }
  int askedGpu = 0;
  int asked = 0;

private:
  QString name_;
  bool gpu_;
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

// Where no GPU can be reached the software renderer is chosen without loading an OpenGL driver
// to read its name (the costly part of the probe).
TEST(QuickRendererChoiceTest, NoReachableGpuChoosesSoftwareWithoutAContext) {
  FixedProbe probe{QStringLiteral("AMD Radeon Graphics"), false};
  EXPECT_EQ(QuickRendererChoice::choose(QProcessEnvironment(), probe), Renderer::Software);
  EXPECT_EQ(probe.asked, 0);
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
    EXPECT_EQ(probe.askedGpu, c.probes) << c.variable << "=" << c.value;
  }
}
