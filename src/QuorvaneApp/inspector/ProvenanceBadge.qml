import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// "AI" beside a title written by the cloud provider; nothing (and no space) otherwise.
Rectangle {
    id: root

    property bool cloud: false

    visible: cloud
    width: cloud ? label.implicitWidth + 10 : 0
    height: cloud ? label.implicitHeight + 3 : 0
    radius: height / 2
    color: Theme.withOpacity(Theme.accent, 0.12)
    ToolTip.visible: cloud && hover.hovered
    ToolTip.text: qsTr("Generated with cloud AI")
    HoverHandler { id: hover }

    Text {
        id: label
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.centerIn: parent
        text: qsTr("AI")
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.accent
    }
}
