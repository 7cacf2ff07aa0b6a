#include "QuorvaneApp/app/BrowsingQml.h"

#include "QuorvaneApp/browsing/BulkActions.h"
#include "QuorvaneApp/browsing/ContextMenuModel.h"
#include "QuorvaneApp/browsing/GridLayoutMath.h"
#include "QuorvaneApp/browsing/InboxStats.h"
#include "QuorvaneApp/browsing/ItemListModel.h"
#include "QuorvaneApp/browsing/RecentlyDeletedModel.h"
#include "QuorvaneApp/browsing/ThumbnailRequest.h"

#include <QQmlEngine>

namespace quorvane {

namespace {
// The grid's column arithmetic for the views.
class GridMath : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  Q_INVOKABLE int columnCount(qreal width) const { return GridLayoutMath::columnCount(width); }
  Q_INVOKABLE qreal columnWidth(qreal width, int columns) const {
    return GridLayoutMath::columnWidth(width, columns);
  }
};
} // namespace

void registerBrowsingQmlTypes() {
  static bool done = false;
  if (done)
    return;
  done = true;
  const char *uri = "Quorvane.Browsing";
  qmlRegisterType<ItemListModel>(uri, 1, 0, "ItemListModel");
  qmlRegisterType<RecentlyDeletedModel>(uri, 1, 0, "RecentlyDeletedModel");
  qmlRegisterType<InboxStats>(uri, 1, 0, "InboxStats");
  qmlRegisterType<BulkActions>(uri, 1, 0, "BulkActions");
  qmlRegisterType<ContextMenuModel>(uri, 1, 0, "ContextMenuModel");
  qmlRegisterType<ThumbnailRequest>(uri, 1, 0, "ThumbnailRequest");
  qmlRegisterUncreatableType<GridRowsModel>(uri, 1, 0, "GridRowsModel", "made by ItemListModel");
  qmlRegisterUncreatableType<AppModel>(uri, 1, 0, "AppModel", "owned by the application");
  qmlRegisterUncreatableType<PersistenceStack>(uri, 1, 0, "PersistenceStack",
                                               "owned by the application");
  qmlRegisterSingletonType<GridMath>(
      uri, 1, 0, "GridMath", [](QQmlEngine *, QJSEngine *) -> QObject * { return new GridMath(); });
}

} // namespace quorvane

#include "BrowsingQml.moc"
