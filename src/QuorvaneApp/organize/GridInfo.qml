import QtQml
import Quorvane.App

// What the rows and the header of the shared grid read of it.
QtObject {
    property real columnWidth: 0
    property real gridWidth: 0
    property real gap: 0
    property real pad: 0
    property FilteredItemsModel listModel: null
    property ContextMenuModel menuModel: null
    property Component header: null

    signal openItem(string itemId)
    signal headerLoaded(QtObject item)
}
