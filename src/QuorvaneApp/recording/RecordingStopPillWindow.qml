import QtQuick
import QtQuick.Window
import Quorvane.App

// The stop pill's window: floats above others and never takes the focus from the window
// being recorded. The recording windows cut it to the capsule's shape.
Window {
    id: window

    required property StopPillModel pill

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    width: content.implicitWidth
    height: content.implicitHeight
    color: "transparent"

    RecordingStopPill {
        id: content
        objectName: "stopPill"
        anchors.fill: parent
        pill: window.pill
        onMoveRequested: window.startSystemMove()
    }

    // Stop's help as a tooltip of its own below the pill, kept on the pill's screen.
    Window {
        id: help
        objectName: "stopHelpWindow"
        transientParent: window
        flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
        visible: window.visible && content.helpWanted && helpText.text !== ""
        width: helpText.implicitWidth + 16
        height: helpText.implicitHeight + 10
        // The screen's type is not known to Qt 6.4's qmllint.
        x: Math.max(window.screen.virtualX, Math.min(window.x + window.width - width, window.screen.virtualX + window.screen.width - width)) // qmllint disable type
        y: window.y + window.height + 6
        color: "transparent"

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.82)
            Text {
                id: helpText
                objectName: "stopHelpText"
                anchors.centerIn: parent
                text: window.pill?.stopHelp ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "white"
            }
        }
    }
}
