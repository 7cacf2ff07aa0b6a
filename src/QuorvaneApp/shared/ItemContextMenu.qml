import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The item context menu, built afresh from the menu model each time it opens. Without
// services the model gives no entries and nothing opens.
Menu {
    id: root
    objectName: "itemContextMenu"

    property ContextMenuModel menuModel
    property string itemId

    // Opened by the pointer: at the pointer.
    function openFor(id) {
        if (build(id))
            popup()
    }

    // Opened from the keyboard: at `point` of the item's cell, with the first entry chosen so
    // the arrows and Return go on from there.
    function openAt(id, cell, point) {
        if (!build(id))
            return
        popup(cell, point.x, point.y)
        currentIndex = 0
    }

    // Makes the entries for the item; false when there are none.
    function build(id) {
        itemId = id
        // A popup made inside a view's delegate keeps the colours it inherited at its first
        // opening (Qt 6.4): inherit them afresh, so the menu follows a change of appearance.
        root.palette = undefined
        // The entry that carries a submenu belongs to the menu and goes with removeItem; only
        // the submenus made here are destroyed from here.
        for (let i = root.count - 1; i >= 0; --i) {
            const sub = root.menuAt(i)
            if (sub) {
                root.takeMenu(i)
                sub.destroy()
            } else {
                root.removeItem(root.itemAt(i))
            }
        }
        const entries = menuModel ? menuModel.entries(id) : []
        if (entries.length === 0)
            return false
        for (const entry of entries) {
            if (entry.key === "-") {
                addItem(separator.createObject(root.contentItem))
            } else if (entry.children !== undefined) {
                const sub = submenu.createObject(root, { title: entry.label })
                for (const child of entry.children) {
                    if (entry.key === "share") {
                        sub.addItem(symbolAction.createObject(sub.contentItem, { text: child.name, symbol: child.symbol || "", key: entry.key, argument: child.id }))
                    } else if (entry.key === "setCategory" && child.id === "" ) {
                        sub.addItem(action.createObject(sub.contentItem, { text: child.name, checkable: true, checked: child.checked, key: entry.key, argument: "" }))
                        sub.addItem(separator.createObject(sub.contentItem))
                    } else {
                        sub.addItem(action.createObject(sub.contentItem, { text: child.name, checkable: true, checked: child.checked, key: entry.key, argument: child.id }))
                    }
                }
                addMenu(sub)
            } else {
                addItem(action.createObject(root.contentItem, { text: entry.label, key: entry.key, enabled: entry.enabled !== false }))
            }
        }
        return true
    }

    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: submenu
        Menu {}
    }
    // A share target: its symbol before its name.
    Component {
        id: symbolAction
        MenuItem {
            id: symbolEntry
            objectName: "contextMenuEntry"
            property string key
            property string argument
            property string symbol
            contentItem: Row {
                spacing: 8
                SymbolIcon {
                    objectName: "contextMenuSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    symbol: symbolEntry.symbol
                    size: 12
                    color: symbolEntry.highlighted ? symbolEntry.palette.highlightedText
                                                   : symbolEntry.palette.windowText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: symbolEntry.text
                    textFormat: Text.PlainText
                    font: symbolEntry.font
                    color: symbolEntry.highlighted ? symbolEntry.palette.highlightedText
                                                   : symbolEntry.palette.windowText
                }
            }
            onTriggered: root.menuModel.trigger(root.itemId, key, argument) // qmllint disable unqualified
        }
    }
    Component {
        id: action
        MenuItem {
            objectName: "contextMenuEntry"
            property string key
            property string argument
            onTriggered: root.menuModel.trigger(root.itemId, key, argument) // qmllint disable unqualified
        }
    }
}
