import QtQuick
import Quorvane.UI
import Quorvane.App

// Chips above the grid: all live items, or those of the chosen category or source. The choice
// starts at "All" each time the screen is opened.
Item {
    id: root

    property int grouping: ChipOptionsModel.ByCategory

    signal openItem(string itemId)

    ChipOptionsModel {
        id: chipModel
        grouping: root.grouping
    }
    FilteredItemsModel {
        id: items
        filter: root.grouping === ChipOptionsModel.ByCategory ? FilteredItemsModel.ByCategory
                                                              : FilteredItemsModel.BySource
        chips: chipModel
    }

    ChipSelector {
        id: selector
        objectName: "chips"
        anchors.left: parent.left
        anchors.right: parent.right
        chips: chipModel
        height: implicitHeight
    }
    Rectangle {
        id: divider
        anchors.top: selector.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.separator
    }
    FilteredGrid {
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        listModel: items
        emptyHeadline: chipModel.emptyHeadline
        emptyMessage: chipModel.emptyMessage
        onOpenItem: id => root.openItem(id)
    }
}
