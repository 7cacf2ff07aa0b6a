import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// One of the inspector's four quick actions: symbol above title; the key of its menu command,
// when it has one, appears only in the help text.
Item {
    id: root

    signal clicked()
    property string title
    property string symbol
    property string key

    implicitHeight: column.implicitHeight + 14
    // The key control below is the button a screen reader hears.
    ToolTip.visible: area.containsMouse
    ToolTip.text: key !== "" ? title + " (" + key + ")" : title
    ToolTip.delay: 700

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
    }
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 3
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: root.symbol
            size: 13
            color: Theme.textSecondary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    KeyControl {
        name: root.title
        description: root.title + " (" + root.key + ")"
        controlRadius: 12
        onActivated: root.clicked()
    }
}
