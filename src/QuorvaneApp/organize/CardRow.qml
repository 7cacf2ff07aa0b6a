import QtQuick
import Quorvane.App

// One row of cards in the shared grid.
Item {
    id: row

    required property var cells
    readonly property GridInfo info: ListView.view ? (ListView.view as CardList).info : null

    width: ListView.view ? ListView.view.width : 0
    height: cards.height

    Row {
        id: cards
        x: row.info ? (row.width - row.info.gridWidth) / 2 : 0
        spacing: row.info ? row.info.gap : 0
        Repeater {
            model: row.cells
            StoreCard {
                required property var modelData
                item: modelData
            }
            // The cards take the grid's width and models here; a delegate sees only its data.
            onItemAdded: (index, item) => {
                const card = item as StoreCard
                card.width = Qt.binding(() => row.info ? row.info.columnWidth : 0)
                card.listModel = row.info ? row.info.listModel : null
                card.menuModel = row.info ? row.info.menuModel : null
                card.openItem.connect(id => row.info.openItem(id))
            }
        }
    }
}
