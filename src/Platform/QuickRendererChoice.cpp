#include "Platform/QuickRendererChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace quorvane {

DisplayFacts ContextRendererProbe::displayFacts() {
  DisplayFacts facts;
  const auto *x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return facts;
  facts.x11 = true;
  const char *const asked[] = {"DRI3", "DRI2", "NV-GLX", "XWAYLAND"};
  xcb_query_extension_cookie_t cookies[std::size(asked)];
  for (size_t i = 0; i < std::size(asked); ++i)
    cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(asked[i])), asked[i]);
  for (size_t i = 0; i < std::size(asked); ++i) {
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
    if (reply && reply->present)
      facts.extensions << QString::fromLatin1(asked[i]);
    std::free(reply);
  }
  for (const QScreen *screen : QGuiApplication::screens())
    facts.outputs << screen->name();
  return facts;
}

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

GpuReach gpuReach(const DisplayFacts &facts, const QProcessEnvironment &environment) {
  if (!facts.x11)
    return GpuReach::Unknown;
  // Without DRI the X server cannot hand a client a GPU's buffers, so Mesa draws with its CPU
  // rasteriser; NVIDIA's driver brings its own GLX instead.
  for (const char *way : {"DRI3", "DRI2", "NV-GLX"})
    if (facts.extensions.contains(QLatin1String(way)))
      return GpuReach::Offered;
  // Xwayland offers DRI3 only through glamor, which it may run without on a machine with a GPU
  // (a driver glamor does not take, or started without it): no DRI there proves nothing.
  // Xwayland 23.1 and later name themselves by an extension, all name their outputs.
  const bool xwayland =
      facts.extensions.contains(QLatin1String("XWAYLAND")) ||
      std::any_of(facts.outputs.begin(), facts.outputs.end(),
                  [](const QString &name) { return name.startsWith(QLatin1String("XWAYLAND")); }) ||
      !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
  return xwayland ? GpuReach::Unknown : GpuReach::None;
}

Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe) {
  for (const char *userChoice : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
    if (!environment.value(QLatin1String(userChoice)).isEmpty())
      return Renderer::Default;
  if (gpuReach(probe.displayFacts(), environment) == GpuReach::None)
    return Renderer::Software;
  return isSoftwareRasteriser(probe.rendererName()) ? Renderer::Software : Renderer::Default;
}

} // namespace QuickRendererChoice

} // namespace quorvane
