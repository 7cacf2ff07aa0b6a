import QtQuick
import Quorvane.UI

// A small round button in a panel card's top corner: a symbol on a dark circle.
PressableIcon {
    id: root

    property string symbol
    property color tint: "white"
    readonly property bool hovered: buttonHover.hovered

    width: 24
    height: 24

    HoverHandler { id: buttonHover }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.withOpacity("black", 0.55)
    }
    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.symbol
        size: 11
        font.weight: Font.Medium
        color: root.tint
    }
}
