import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// Inbox, Timeline, Favorites and Unorganized: a card grid (by day for the Timeline), or a
// selectable list, the inbox header, the bulk action bar and the empty states.
Item {
    id: root

    property int section: 0

    signal openItem(string itemId)

    readonly property bool searching: AppModel && AppModel.search.text.length > 0
    readonly property bool gridMode: !AppModel || AppModel.viewMode === 0
    readonly property real pad: Theme.metrics.paddingLoose
    readonly property real gap: Theme.metrics.gridSpacing
    readonly property real innerWidth: Math.max(0, width - 2 * pad)
    readonly property int columns: GridMath.columnCount(innerWidth)
    readonly property real columnWidth: GridMath.columnWidth(innerWidth, columns)
    readonly property real gridWidth: columns * columnWidth + (columns - 1) * gap

    ItemListModel {
        id: itemList
        section: root.section
        columns: root.innerWidth > 0 ? root.columns : 0 // no rows before the first layout
        grouped: root.section === 1
    }
    BulkActions {
        id: bulk
        items: itemList
    }
    ContextMenuModel {
        id: contextMenus
    }
    ItemKeyboard {
        id: keyboard
        items: itemList
        grid: root.gridMode
        onOpenItem: id => root.openItem(id)
        onMoved: (index, row) => {
            if (root.gridMode)
                grid.positionViewAtIndex(row, ListView.Contain)
            else
                list.positionViewAtIndex(index, ListView.Contain)
        }
        onMenuRequested: (itemId, index, row) => root.openItemMenu(itemId, index, row)
    }

    // The context menu of the chosen item, asked for from the keyboard: opened at its cell,
    // which is scrolled into view first.
    function openItemMenu(itemId, index, row) {
        let cell = null
        if (root.gridMode) {
            grid.positionViewAtIndex(row, ListView.Contain)
            const cells = grid.itemAtIndex(row)
            cell = cells ? cells.cardFor(itemId) : null // qmllint disable type
        } else {
            list.positionViewAtIndex(index, ListView.Contain)
            cell = list.itemAtIndex(index)
        }
        if (cell)
            cell.openMenuFromKeyboard() // qmllint disable type
    }

    // A click in the collection gives it the keys; typing in a field elsewhere keeps them there.
    // Tab stops once at the collection; the arrows move between its items.
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Screenshots")
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Keys.onPressed: event => { event.accepted = keyboard.press(event.key, event.modifiers) }

    readonly property alias listModel: itemList

    Item {
        id: body
        anchors.fill: parent
        anchors.bottomMargin: bar.visible ? bar.height : 0

        TapHandler {
            onTapped: root.forceActiveFocus()
        }

        // With the keys here and nothing chosen, the whole collection shows the focus; with an
        // item chosen, that item's card does.
        FocusRing {
            objectName: "collectionFocusRing"
            control: body
            shown: root.activeFocus && !(AppModel && AppModel.itemSelection.primarySelectedID)
            anchors.margins: 2
            controlRadius: 6
        }

        EmptyStateView {
            objectName: "emptyState"
            visible: itemList.count === 0
            anchors.fill: parent
            headline: itemList.emptyText.headline
            message: itemList.emptyText.message
            systemImage: itemList.emptyText.symbol
        }

        // Grid and Timeline: rows of cards; the Timeline's day titles pin to the top.
        ListView {
            id: grid
            objectName: "grid"
            visible: itemList.count > 0 && root.gridMode
            anchors.fill: parent
            clip: true
            model: itemList.rows
            spacing: root.gap
            bottomMargin: root.pad
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            // The header carries the top padding, and the inbox's stat cards when shown.
            header: Item {
                width: grid.width // qmllint disable unqualified
                readonly property bool shown: root.section === 0 && !root.searching && itemList.count > 0 // qmllint disable unqualified
                height: root.pad + (shown ? hero.height + root.gap : 0) // qmllint disable unqualified
                // The header grows once the counts arrive; keep it in view at the top.
                onHeightChanged: if (grid.atYBeginning || grid.contentY < 0) grid.positionViewAtBeginning() // qmllint disable unqualified
                InboxHeroRow {
                    id: hero
                    visible: parent.shown
                    x: root.pad // qmllint disable unqualified
                    y: root.pad // qmllint disable unqualified
                    width: grid.width - 2 * root.pad // qmllint disable unqualified
                }
            }

            section.property: itemList.grouped ? "dayLabel" : ""
            section.criteria: ViewSection.FullString
            section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
            // The header reads the view's `section` context value: the view swaps header items
            // between sections, and a required property would not follow.
            section.delegate: Rectangle {
                objectName: "dayHeader"
                width: grid.width // qmllint disable unqualified
                height: dayTitle.implicitHeight + 12 + 4
                color: Theme.withOpacity(Theme.background, 0.94)
                z: 2
                Text {
                    id: dayTitle
                    objectName: "dayTitle"
                    x: root.pad // qmllint disable unqualified
                    y: 6 + 4
                    text: section // qmllint disable unqualified
                    textFormat: Text.PlainText
                    font: Typography.heading()
                    color: Theme.textPrimary
                }
            }

            delegate: Item {
                id: rowItem
                required property var cells
                required property bool firstInDay
                required property int index
                width: grid.width // qmllint disable unqualified
                height: cardsRow.height
                function cardFor(itemId) {
                    for (let i = 0; i < cardsRow.children.length; ++i) {
                        const card = cardsRow.children[i]
                        if (card.itemId === itemId)
                            return card
                    }
                    return null
                }
                Row {
                    id: cardsRow
                    x: (grid.width - root.gridWidth) / 2 // qmllint disable unqualified
                    anchors.bottom: parent.bottom
                    spacing: root.gap // qmllint disable unqualified
                    // Counted, not given the cells: a batch of new items shifts every row's
                    // cells, and the cards then take their new items in place rather than
                    // being made anew.
                    Repeater {
                        model: rowItem.cells.length
                        StoreCard {
                            required property int index
                            width: root.columnWidth // qmllint disable unqualified
                            item: rowItem.cells[index] || ({}) // qmllint disable unqualified
                            listModel: itemList // qmllint disable unqualified
                            menuModel: contextMenus // qmllint disable unqualified
                            keyboardFocus: root.activeFocus // qmllint disable unqualified
                            onOpenItem: id => root.openItem(id)
                        }
                    }
                }
            }
        }

        // List mode (also the Timeline's): one row per item, several can be selected.
        ListView {
            id: list
            objectName: "list"
            visible: itemList.count > 0 && !root.gridMode
            anchors.fill: parent
            anchors.leftMargin: root.pad
            anchors.rightMargin: root.pad
            clip: true
            model: root.gridMode ? null : itemList
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: StoreListRow {
                width: list.width // qmllint disable unqualified
                listModel: itemList // qmllint disable unqualified
                menuModel: contextMenus // qmllint disable unqualified
                keyboardFocus: root.activeFocus // qmllint disable unqualified
                onClicked: (id, modifiers) => bulk.listClick(id, modifiers)
            }
        }
    }

    BulkActionBar {
        id: bar
        objectName: "bulkBar"
        visible: AppModel && AppModel.itemSelection.selectionMode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        actions: bulk
        onDeleteRequested: {
            // The retention setting may have changed since the bar was shown.
            confirmText.text = bulk.confirmMessage
            confirmDelete.open()
        }
        onStacked: {}
    }

    Dialog {
        id: confirmDelete
        objectName: "confirmBulkDelete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: bulk.confirmTitle
        standardButtons: Dialog.Cancel
        Label {
            id: confirmText
            objectName: "confirmBulkDeleteText"
            text: bulk.confirmMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: { bulk.deleteSelected(); confirmDelete.close() }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                onClicked: confirmDelete.close()
            }
        }
    }
}
