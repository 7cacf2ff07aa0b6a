#include "Platform/QuickRendererChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace quorvane {

bool ContextRendererProbe::gpuReachable() {
  const auto *x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection)
    return true;
  // Without DRI the X server cannot hand a client a GPU's buffers, so Mesa draws with its CPU
  // rasteriser (Xvfb, a remote display); NVIDIA's driver brings its own GLX instead.
  const char *const ways[] = {"DRI3", "DRI2", "NV-GLX"};
  xcb_query_extension_cookie_t cookies[std::size(ways)];
  for (size_t i = 0; i < std::size(ways); ++i)
    cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(ways[i])), ways[i]);
  bool reachable = false;
  for (const xcb_query_extension_cookie_t &cookie : cookies) {
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
    reachable = reachable || (reply && reply->present);
    std::free(reply);
  }
  return reachable;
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

Renderer choose(const QProcessEnvironment &environment, OpenGlRendererProbe &probe) {
  for (const char *userChoice : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
    if (!environment.value(QLatin1String(userChoice)).isEmpty())
      return Renderer::Default;
  if (!probe.gpuReachable())
    return Renderer::Software;
  return isSoftwareRasteriser(probe.rendererName()) ? Renderer::Software : Renderer::Default;
}

} // namespace QuickRendererChoice

} // namespace quorvane
