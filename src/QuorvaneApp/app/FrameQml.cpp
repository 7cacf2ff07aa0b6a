#include "QuorvaneApp/app/FrameQml.h"

#include "QuorvaneApp/frame/NavigationRailModel.h"
#include "QuorvaneApp/frame/TopBarState.h"
#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/state/AppModel.h"

#include <QQmlEngine>

namespace quorvane {

void registerFrameQmlTypes() {
  static bool done = false;
  if (done)
    return;
  done = true;
  const char *uri = "Quorvane.Frame";
  qmlRegisterType<NavigationRailModel>(uri, 1, 0, "NavigationRailModel");
  qmlRegisterType<TopBarState>(uri, 1, 0, "TopBarState");
  qmlRegisterType<InspectorDetails>(uri, 1, 0, "InspectorDetails");
  qmlRegisterUncreatableType<AppModel>(uri, 1, 0, "AppModel", "owned by the application");
}

} // namespace quorvane
