/*
 * Switches Qt Quick to its software scene graph when the choice made from the process environment
 * and a context probe asks for it.
 */
#include "QuorvaneApp/app/QuickRenderer.h"

#include "Platform/QuickRendererChoice.h"

#include <QProcessEnvironment>
#include <QQuickWindow>

namespace quorvane::QuickRenderer {

void chooseBeforeFirstWindow() {
  ContextRendererProbe probe;
  if (QuickRendererChoice::choose(QProcessEnvironment::systemEnvironment(), probe) ==
      QuickRendererChoice::Renderer::Software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace quorvane::QuickRenderer
