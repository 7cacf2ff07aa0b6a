import QtQuick
import Quorvane.UI
import Quorvane.App

// The short message of the service hub (a share problem), at the bottom of the window.
Rectangle {
    id: root
    objectName: "transientMessageBanner"

    readonly property string message: AppServices ? AppServices.transientMessage : ""

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 16
    radius: height / 2
    color: Theme.darkSlate
    opacity: message !== "" ? 1 : 0
    visible: opacity > 0
    scale: message !== "" ? 1 : 0.96

    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 32)
        text: root.message
        textFormat: Text.PlainText
        font: Typography.callout()
        color: Theme.paperIvory
        elide: Text.ElideRight
    }
}
