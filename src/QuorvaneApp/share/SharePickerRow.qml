import QtQuick
import Quorvane.UI
import Quorvane.App

// One target of the share picker: its symbol and title.
Rectangle {
    id: row
    objectName: "shareTarget"

    required property var modelData
    required property int index
    property bool current: false
    readonly property real contentWidth: title.implicitWidth + 58

    signal chosen(int target)
    signal entered(int index)

    height: 30
    radius: 6
    color: row.current ? Theme.withOpacity(Theme.accent, 0.14) : "transparent"

    Accessible.role: Accessible.MenuItem
    Accessible.name: row.modelData.title
    Accessible.onPressAction: row.chosen(row.modelData.target)

    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 10
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            symbol: row.modelData.symbol
            size: 13
            color: Theme.accent
        }
        Text {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.title
            textFormat: Text.PlainText
            font: Typography.compactBody()
            color: Theme.textPrimary
        }
    }
    HoverHandler {
        onHoveredChanged: if (hovered) row.entered(row.index)
    }
    TapHandler {
        onTapped: row.chosen(row.modelData.target)
    }
}
