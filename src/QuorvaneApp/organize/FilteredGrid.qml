import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The searchable card grid of the organising screens, or its empty state. The cards bring
// their own clicks, preview, drag and context menu.
Item {
    id: root

    required property FilteredItemsModel listModel
    property string emptyHeadline
    property string emptyMessage
    property real minimumColumn: 230
    property real maximumColumn: 320
    // Content above the cards that scrolls with them (the stack detail's header).
    property Component header: null

    signal openItem(string itemId)

    readonly property real pad: Theme.metrics.paddingLoose
    readonly property real gap: Theme.metrics.gridSpacing
    readonly property real innerWidth: Math.max(0, width - 2 * pad)
    readonly property int columns: GridMath.columnCountWithin(innerWidth, minimumColumn)
    readonly property real columnWidth: GridMath.columnWidthUpTo(innerWidth, columns, maximumColumn)
    readonly property real gridWidth: columns * columnWidth + (columns - 1) * gap
    readonly property bool empty: listModel.count === 0

    Binding {
        target: root.listModel
        property: "columns"
        value: root.columns
    }
    ContextMenuModel {
        id: contextMenus
    }

    EmptyStateView {
        objectName: "emptyState"
        visible: root.empty && root.header === null
        anchors.fill: parent
        headline: root.emptyHeadline
        message: root.emptyMessage
        systemImage: "square.grid.2x2"
    }

    ListView {
        id: grid
        objectName: "grid"
        visible: !root.empty || root.header !== null
        anchors.fill: parent
        clip: true
        model: root.listModel.rows
        spacing: root.gap
        bottomMargin: root.pad
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        header: Item {
            width: grid.width
            height: root.pad + (extra.item ? extra.item.height + root.gap : 0)
            Loader {
                id: extra
                x: root.pad
                y: root.pad
                width: grid.width - 2 * root.pad
                sourceComponent: root.header
            }
        }

        delegate: Item {
            id: rowItem
            required property var cells
            width: grid.width
            height: cardsRow.height
            Row {
                id: cardsRow
                x: (grid.width - root.gridWidth) / 2
                spacing: root.gap
                Repeater {
                    model: rowItem.cells
                    StoreCard {
                        required property var modelData
                        width: root.columnWidth
                        item: modelData
                        listModel: root.listModel
                        menuModel: contextMenus
                        onOpenItem: id => root.openItem(id)
                    }
                }
            }
        }
    }
}
