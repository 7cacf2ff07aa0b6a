// Runs under a private Xvfb display (see QuickRendererProbe.cmake).
#include "Platform/QuickRendererChoice.h"

#include <gtest/gtest.h>

using namespace quorvane;

// Xvfb has no GPU: its OpenGL is Mesa's CPU rasteriser, read through a real context, and the
// window is drawn by the software renderer.
TEST(QuickRendererProbeX11, ReadsTheDisplaysRasteriser) {
  ContextRendererProbe probe;
  const QString name = probe.rendererName();
  ASSERT_FALSE(name.isEmpty()) << "no OpenGL context on the display";
  EXPECT_TRUE(QuickRendererChoice::isSoftwareRasteriser(name)) << qPrintable(name);
  EXPECT_EQ(QuickRendererChoice::choose(QProcessEnvironment(), probe),
            QuickRendererChoice::Renderer::Software);
}
