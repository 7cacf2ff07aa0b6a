import QtQuick
import Quorvane.App

// The space above the shared grid's cards, holding the grid's own header content if it has
// one.
Item {
    id: header

    // The header sits in the list's content item.
    readonly property GridInfo info: parent && parent.parent ? (parent.parent as CardList)?.info ?? null : null
    readonly property real pad: info ? info.pad : 0

    width: parent ? parent.width : 0
    height: pad + (extra.item ? extra.height + (info ? info.gap : 0) : 0)

    Loader {
        id: extra
        x: header.pad
        y: header.pad
        width: header.width - 2 * header.pad
        sourceComponent: header.info ? header.info.header : null
        onLoaded: header.info.headerLoaded(item)
    }
}
