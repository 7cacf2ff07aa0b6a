import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Start Recording: dimmed and inert until the choices are complete.
Item {
    id: root
    objectName: "startButton"

    required property RecorderOptionsModel options
    readonly property bool ready: options.readyToStart

    Layout.preferredWidth: startRow.implicitWidth + 32
    Layout.preferredHeight: 34
    scale: startArea.pressed && ready ? 0.96 : 1
    ToolTip.visible: startArea.containsMouse
    ToolTip.text: root.options.startHelp
    ToolTip.delay: 700
    MouseArea {
        id: startArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (root.ready) root.options.start()
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: MenuTheme.accent
        opacity: root.ready ? 1 : 0.4
    }
    KeyControl {
        name: qsTr("Start Recording")
        description: root.options.startHelp
        controlRadius: root.height / 2
        ringColor: MenuTheme.primary
        onActivated: if (root.ready) root.options.start()
    }
    Row {
        id: startRow
        anchors.centerIn: parent
        spacing: 7
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "record.circle"
            size: 13
            color: Theme.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Start Recording")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.ink
        }
    }
}
