import QtQuick
import Quorvane.UI

// One of the panel header's small buttons: a symbol on a 22-pt square that fills while active.
PressableIcon {
    id: root

    property string symbol
    property bool active: false

    implicitWidth: 22
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.active ? Theme.selectionFill : "transparent"
    }
    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.symbol
        size: 12
        color: root.active ? Theme.accent : Theme.textSecondary
    }
}
