import QtQuick
import Quorvane.UI
import Quorvane.App

// A panel card's thumbnail, a placeholder while there is none, and the video's length.
Item {
    id: root
    objectName: "thumbnail"

    property var image
    property real radius
    // The video's length ("62:05", or "Video" while it is not known); null for an image.
    property var durationText: null
    readonly property alias hasImage: view.hasImage

    clip: true

    ThumbnailView {
        id: view
        anchors.fill: parent
        image: root.image
        backdrop: Theme.surfaceSecondary
        topRadius: root.radius
    }
    SymbolIcon {
        objectName: "placeholder"
        visible: !view.hasImage
        anchors.centerIn: parent
        symbol: "photo"
        size: 24
        font.weight: Font.Light
        color: Theme.accentSoft
    }
    VideoDurationBadge {
        objectName: "durationBadge"
        visible: root.durationText !== null
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 6
        text: root.durationText !== null ? root.durationText : ""
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.separator
    }
}
