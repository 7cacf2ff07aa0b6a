import QtQuick
import Quorvane.UI

// One filter chip: the name as shown (a fixed category's in the user's language) and its count,
// on an accent capsule while on; the name itself is what the chip chooses.
Item {
    id: root

    required property string name
    required property var count
    property string shownName: name
    property bool on: false

    signal tapped()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    Accessible.role: Accessible.Button
    Accessible.name: shownName
    Accessible.checked: on
    Accessible.onPressAction: root.tapped()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.on ? Theme.accent : Theme.surfaceSecondary
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Text {
            text: root.shownName
            textFormat: Text.PlainText
            font: Typography.caption()
            color: root.on ? "white" : Theme.textPrimary
        }
        Text {
            text: String(root.count)
            textFormat: Text.PlainText
            font: Typography.caption()
            color: root.on ? "white" : Theme.textPrimary
            opacity: 0.6
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
