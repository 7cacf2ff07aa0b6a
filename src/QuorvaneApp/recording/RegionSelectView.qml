import QtQuick
import Quorvane.UI
import Quorvane.App

// A still of the screen, dimmed but for the area being drawn, with the area's size above it.
// A drag of at least 48 × 48 is the answer; a smaller one starts over; Esc cancels.
Item {
    id: root

    required property RegionPicker picker
    // The area being drawn, in this item's points; empty while there is none.
    property rect area: Qt.rect(0, 0, 0, 0)
    readonly property bool hasArea: area.width > 0 || area.height > 0
    readonly property color dim: Qt.rgba(0, 0, 0, 0.35)

    Keys.onEscapePressed: root.picker.cancel()

    StillImage {
        anchors.fill: parent
        image: root.picker.backdrop
    }

    // The dimming with the area cut out of it.
    Rectangle {
        x: 0; y: 0; width: root.width
        height: root.hasArea ? root.area.y : root.height
        color: root.dim
    }
    Rectangle {
        visible: root.hasArea
        x: 0; y: root.area.y + root.area.height
        width: root.width; height: Math.max(0, root.height - y)
        color: root.dim
    }
    Rectangle {
        visible: root.hasArea
        x: 0; y: root.area.y
        width: root.area.x; height: root.area.height
        color: root.dim
    }
    Rectangle {
        visible: root.hasArea
        x: root.area.x + root.area.width; y: root.area.y
        width: Math.max(0, root.width - x); height: root.area.height
        color: root.dim
    }

    Rectangle {
        objectName: "outline"
        visible: root.hasArea
        x: root.area.x; y: root.area.y
        width: root.area.width; height: root.area.height
        color: "transparent"
        border.color: "white"
        border.width: 1.5
    }

    Rectangle {
        objectName: "sizeLabel"
        visible: root.hasArea
        width: sizeText.implicitWidth + 16
        height: sizeText.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.65)
        x: root.area.x + root.area.width / 2 - width / 2
        y: root.picker.labelCenterY(root.area) - height / 2
        Text {
            id: sizeText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: root.picker.sizeText(root.area)
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: "white"
        }
    }

    Rectangle {
        objectName: "hint"
        visible: !root.hasArea
        anchors.centerIn: parent
        width: hintColumn.implicitWidth + 32
        height: hintColumn.implicitHeight + 20
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.6)
        Column {
            id: hintColumn
            anchors.centerIn: parent
            spacing: 6
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Drag to choose the area to record")
                textFormat: Text.PlainText
                font: Typography.body()
                color: "white"
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Esc to cancel")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: "white"
                opacity: 0.8
            }
        }
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        property point start
        property bool dragging: false
        onPressed: mouse => {
            start = Qt.point(mouse.x, mouse.y)
            dragging = false
        }
        onPositionChanged: mouse => {
            const here = Qt.point(mouse.x, mouse.y)
            if (!dragging && !root.picker.isDrag(start, here))
                return
            dragging = true
            root.area = root.picker.spanned(start, here)
        }
        onReleased: {
            if (dragging && root.picker.accepts(root.area)) {
                root.picker.select(root.area)
            } else {
                root.area = Qt.rect(0, 0, 0, 0)
            }
            dragging = false
        }
    }
}
