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
    // The header content was made; the owner fills it in.
    signal headerLoaded(QtObject item)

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

    CardList {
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

        info: GridInfo {
            columnWidth: root.columnWidth
            gridWidth: root.gridWidth
            gap: root.gap
            pad: root.pad
            listModel: root.listModel
            menuModel: contextMenus
            header: root.header
            onOpenItem: id => root.openItem(id)
            onHeaderLoaded: item => root.headerLoaded(item)
        }
        header: GridHeader {}
        delegate: CardRow {}
    }
}
