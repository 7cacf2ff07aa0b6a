import QtQuick
import Quorvane.UI
import Quorvane.App

// One stack in the list: opens its detail; a suggestion offers Accept and Dismiss.
Item {
    id: root

    // The list's model, which the row acts on.
    readonly property StacksModel stacks: ListView.view ? ListView.view.model : null
    required property string stackId
    required property string title
    required property string subtitle
    required property bool suggested

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: Math.max(textColumn.implicitHeight, buttons.implicitHeight) + 8

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.stacks.openedId = root.stackId
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.title

    Row {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 10
        SymbolIcon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            symbol: "square.stack"
            size: 15
            color: Theme.accentSoft
        }
        Column {
            id: textColumn
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - icon.width - buttons.width - 2 * parent.spacing
            spacing: 2
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.heading()
                color: Theme.textPrimary
            }
            Text {
                width: parent.width
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Typography.caption()
                color: Theme.textSecondary
            }
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Pill {
                objectName: "accept"
                visible: root.suggested
                label: qsTr("Accept")
                style: "primary"
                onClicked: root.stacks.accept(root.stackId)
            }
            Pill {
                objectName: "dismiss"
                visible: root.suggested
                label: qsTr("Dismiss")
                style: "neutral"
                onClicked: root.stacks.dismiss(root.stackId)
            }
            SymbolIcon {
                visible: !root.suggested
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.right"
                size: 11
                color: Theme.textSecondary
            }
        }
    }
}
