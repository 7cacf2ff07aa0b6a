import QtQuick
import Quorvane.UI

// Capsule naming an item's category.
Rectangle {
    id: root

    property string name

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 5
    radius: height / 2
    color: Theme.withOpacity(Theme.accent, 0.12)

    Text {
        id: label
        anchors.centerIn: parent
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.name
        textFormat: Text.PlainText
        font: Typography.caption()
        color: Theme.accent
        maximumLineCount: 1
    }
}
