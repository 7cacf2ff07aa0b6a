import QtQuick
import Quorvane.UI
import Quorvane.App

// A blinking red dot, the time since the recording started and Stop, on a dark capsule.
Rectangle {
    id: root

    required property StopPillModel pill
    signal moveRequested()

    // The help of Stop, shown by the window beside the capsule: the capsule is too small to
    // hold it. True once the pointer has rested on Stop for `helpDelay` ms.
    readonly property bool helpWanted: stopArea.containsMouse && helpTimer.elapsed
    property int helpDelay: 700

    Timer {
        id: helpTimer
        property bool elapsed: false
        interval: root.helpDelay
        running: stopArea.containsMouse && !elapsed
        onTriggered: elapsed = true
    }
    Connections {
        target: stopArea
        function onContainsMouseChanged() {
            if (!stopArea.containsMouse)
                helpTimer.elapsed = false
        }
    }

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.82)

    // Pressing the capsule outside Stop moves the window.
    MouseArea {
        anchors.fill: parent
        onPressed: root.moveRequested()
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Rectangle {
            objectName: "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: "#FF3B30"
            opacity: root.pill?.dotLit ? 1 : 0.35
        }
        Text {
            objectName: "elapsed"
            anchors.verticalCenter: parent.verticalCenter
            text: root.pill?.elapsed ?? ""
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "white"
        }
        Rectangle {
            id: stopButton
            objectName: "stopButton"
            anchors.verticalCenter: parent.verticalCenter
            width: stopRow.implicitWidth + 18
            height: stopRow.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(1, 1, 1, stopArea.pressed ? 0.32 : 0.22)
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Stop")
            Accessible.description: root.pill?.stopHelp ?? ""
            Row {
                id: stopRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "stop.fill"
                    size: 11
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Stop")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            MouseArea {
                id: stopArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.pill.stop()
            }
        }
    }
}
