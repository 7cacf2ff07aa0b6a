import QtQuick
import Quorvane.UI

// Capsule naming one tag, as "#name".
Rectangle {
    id: root

    property string name

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 5
    radius: height / 2
    color: Theme.surfaceSecondary

    Text {
        id: label
        anchors.centerIn: parent
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: "#" + root.name
        textFormat: Text.PlainText
        font: Typography.caption()
        color: Theme.textSecondary
        maximumLineCount: 1
    }
}
