import QtQuick
import Quorvane.UI
import Quorvane.App

// Crop mode over the image area: everything dimmed but the selection, its white outline, and
// the drag that replaces it. The whole area takes drags, the selection too.
Item {
    id: overlay
    objectName: "cropOverlay"

    required property ViewerModel viewer

    readonly property rect selection: viewer.crop.rect
    readonly property bool hasSelection: viewer.crop.hasSelection
    readonly property color dim: Qt.rgba(0, 0, 0, 0.45)

    // The dimming: the whole area, or four bands around the selection.
    Rectangle {
        visible: !overlay.hasSelection
        anchors.fill: parent
        color: overlay.dim
    }
    Rectangle {
        visible: overlay.hasSelection
        x: 0
        y: 0
        width: overlay.width
        height: overlay.selection.y
        color: overlay.dim
    }
    Rectangle {
        visible: overlay.hasSelection
        x: 0
        y: overlay.selection.y + overlay.selection.height
        width: overlay.width
        height: Math.max(0, overlay.height - y)
        color: overlay.dim
    }
    Rectangle {
        visible: overlay.hasSelection
        x: 0
        y: overlay.selection.y
        width: overlay.selection.x
        height: overlay.selection.height
        color: overlay.dim
    }
    Rectangle {
        visible: overlay.hasSelection
        x: overlay.selection.x + overlay.selection.width
        y: overlay.selection.y
        width: Math.max(0, overlay.width - x)
        height: overlay.selection.height
        color: overlay.dim
    }

    Rectangle {
        objectName: "cropOutline"
        visible: overlay.hasSelection
        x: overlay.selection.x
        y: overlay.selection.y
        width: overlay.selection.width
        height: overlay.selection.height
        color: "transparent"
        border.color: "white"
        border.width: 1.5
    }

    Rectangle {
        objectName: "cropHint"
        visible: !overlay.hasSelection
        anchors.centerIn: parent
        width: hint.implicitWidth + 24
        height: hint.implicitHeight + 12
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        Text {
            id: hint
            anchors.centerIn: parent
            text: overlay.viewer.crop.dragHint
            color: "white"
            font: Typography.body()
        }
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        property point start
        property bool dragging: false
        onPressed: (mouse) => {
            start = Qt.point(mouse.x, mouse.y);
            dragging = false;
        }
        onPositionChanged: (mouse) => {
            if (!dragging && Math.hypot(mouse.x - start.x, mouse.y - start.y) < 4)
                return;
            dragging = true;
            overlay.viewer.crop.dragTo(start, Qt.point(mouse.x, mouse.y));
        }
        onReleased: dragging = false
    }
}
