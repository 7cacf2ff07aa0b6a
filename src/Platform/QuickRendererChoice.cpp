#include "Platform/QuickRendererChoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace quorvane {

QString ContextRendererProbe::rendererName() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
    return {};
  const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
  const QString result = name ? QString::fromLatin1(name) : QString();
  context.doneCurrent();
  return result;
}

namespace QuickRendererChoice {

bool isSoftwareRasteriser(const QString &rendererName) {
  // Mesa's gallium rasterisers (llvmpipe, softpipe), its older swrast driver ("Software
  // Rasterizer") and OpenSWR.
  static const char *const rasterisers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                            "swr "};
  const QString name = rendererName.trimmed().toLower() + QLatin1Char(' ');
  for (const char *rasteriser : rasterisers)
    if (name.contains(QLatin1String(rasteriser)))
      return true;
  return false;
}

Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe) {
  for (const char *userChoice : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
    if (!environment.value(QLatin1String(userChoice)).isEmpty())
      return Renderer::Default;
  return isSoftwareRasteriser(probe.rendererName()) ? Renderer::Software : Renderer::Default;
}

} // namespace QuickRendererChoice

} // namespace quorvane
