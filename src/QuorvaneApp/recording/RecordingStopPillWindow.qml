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
}
