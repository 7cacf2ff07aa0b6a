// Runs under a private Xvfb display (see QuickRendererProbe.cmake).
#include "Platform/QuickRendererChoice.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Whether an OpenGL driver is mapped into this process.
bool openGlDriverLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return false;
  const QByteArray text = maps.readAll();
  return text.contains("_dri.so") || text.contains("libgallium") || text.contains("libLLVM");
}

} // namespace

// Xvfb offers no DRI: the software renderer is chosen without loading an OpenGL driver (about
// 60 MB and half a second with llvmpipe); its OpenGL, read through a real context, is indeed
// Mesa's CPU rasteriser.
TEST(QuickRendererProbeX11, ChoosesSoftwareOnADisplayWithoutAGpu) {
  ContextRendererProbe probe;
  ASSERT_FALSE(openGlDriverLoaded());
  const DisplayFacts facts = probe.displayFacts();
  EXPECT_TRUE(facts.x11);
  EXPECT_EQ(QuickRendererChoice::gpuReach(facts, QProcessEnvironment()),
            QuickRendererChoice::GpuReach::None)
      << qPrintable(facts.extensions.join(u' ')) << " / " << qPrintable(facts.outputs.join(u' '));
  EXPECT_EQ(QuickRendererChoice::choose(QProcessEnvironment(), probe),
            QuickRendererChoice::Renderer::Software);
  EXPECT_FALSE(openGlDriverLoaded());

  const QString name = probe.rendererName();
  ASSERT_FALSE(name.isEmpty()) << "no OpenGL context on the display";
  EXPECT_TRUE(QuickRendererChoice::isSoftwareRasteriser(name)) << qPrintable(name);
  EXPECT_TRUE(openGlDriverLoaded()) << "the check above would not see a driver";
}
