import QtQuick
import QtQuick.Window
import Quorvane.App

// The dimmed screen behind the hover preview; made only where a compositing manager draws
// translucency. Click-through like the preview; fades in once, is re-framed after that.
Window {
    id: window
    objectName: "hoverScrimWindow"


    flags: Qt.Window | Qt.BypassWindowManagerHint | Qt.FramelessWindowHint
           | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    visible: HoverPreviewController !== null && HoverPreviewController.scrimShown
    x: HoverPreviewController ? HoverPreviewController.scrimFrame.x : 0
    y: HoverPreviewController ? HoverPreviewController.scrimFrame.y : 0
    width: HoverPreviewController ? Math.max(1, HoverPreviewController.scrimFrame.width) : 1
    height: HoverPreviewController ? Math.max(1, HoverPreviewController.scrimFrame.height) : 1

    Rectangle {
        id: dim
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        NumberAnimation on opacity {
            id: fade
            from: 0
            to: 1
            duration: 160
            running: false
        }
    }

    Connections {
        target: HoverPreviewController
        function onScrimFadeIn() { fade.restart(); }
    }
}
