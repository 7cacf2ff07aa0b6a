#pragma once

namespace quorvane {

// Registers the browsing view models under the QML module "Quorvane.Browsing" 1.0 (ItemListModel,
// RecentlyDeletedModel, InboxStats, BulkActions, ContextMenuModel, ThumbnailRequest, GridMath).
// Call once before loading a view that imports it.
void registerBrowsingQmlTypes();

} // namespace quorvane
