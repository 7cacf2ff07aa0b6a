import QtQuick
import Quorvane.App

// An item's context menu, made on its first use: a menu for every card shown would slow the
// grid's first frame.
Loader {
    id: root

    property ContextMenuModel menuModel

    function openFor(id) {
        active = true
        const menu = item as ItemContextMenu
        if (menu)
            menu.openFor(id)
    }

    // From the keyboard: placed at `point` of the item's cell.
    function openAt(id, cell, point) {
        active = true
        const menu = item as ItemContextMenu
        if (menu)
            menu.openAt(id, cell, point)
    }

    active: false
    sourceComponent: ItemContextMenu {
        menuModel: root.menuModel // qmllint disable unqualified
    }
}
