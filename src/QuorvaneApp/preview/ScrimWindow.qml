import QtQuick
import QtQuick.Window
import Quorvane.App

// The dimmed screen behind the hover preview; made only where a compositing manager draws
// translucency. Click-through like the preview; fades in once, is re-framed after that.
Window {
    id: window
    objectName: "hoverScrimWindow"

    readonly property HoverPreviewController preview: HoverPreview

    flags: Qt.Window | Qt.BypassWindowManagerHint | Qt.FramelessWindowHint
           | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    visible: preview !== null && preview.scrimShown
    x: preview ? preview.scrimFrame.x : 0
    y: preview ? preview.scrimFrame.y : 0
    width: preview ? Math.max(1, preview.scrimFrame.width) : 1
    height: preview ? Math.max(1, preview.scrimFrame.height) : 1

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
        target: window.preview
        function onScrimFadeIn() { fade.restart(); }
    }
}
