import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The viewer's content: the movie with its control bar, the fitted image (with the crop
// overlay in crop mode), a progress indicator while the image is read, or the picture symbol
// when there is nothing to show.
Item {
    id: root
    objectName: "viewerContent"

    required property ViewerModel viewer

    function pause() { video.pause(); }

    VideoPlayerView {
        id: video
        anchors.fill: parent
        visible: root.viewer.hasVideo
        source: root.viewer.videoSource
        poster: root.viewer.poster
    }

    Item {
        id: imageArea
        objectName: "imageArea"
        anchors.fill: parent
        visible: !root.viewer.isVideo && root.viewer.hasImage
        onWidthChanged: root.viewer.crop.containerSize = Qt.size(width, height)
        onHeightChanged: root.viewer.crop.containerSize = Qt.size(width, height)
        Component.onCompleted: root.viewer.crop.containerSize = Qt.size(width, height)

        FittedImage {
            objectName: "viewerImage"
            anchors.fill: parent
            image: root.viewer.image
            Accessible.role: Accessible.Graphic
            Accessible.name: root.viewer.title
        }

        CropOverlay {
            anchors.fill: parent
            visible: root.viewer.cropping
            viewer: root.viewer
        }
    }

    BusyIndicator {
        objectName: "viewerSpinner"
        anchors.centerIn: parent
        visible: root.viewer.loading && !video.visible && !imageArea.visible
        running: visible
    }
    // A read that ended without an image (the file is missing or cannot be decoded, the item
    // is gone) leaves the picture symbol, as a card without its thumbnail does: a spinner
    // there would turn, and draw the window, for as long as the window stays open.
    SymbolIcon {
        objectName: "viewerPlaceholder"
        anchors.centerIn: parent
        visible: !root.viewer.loading && !video.visible && !imageArea.visible
        symbol: "photo"
        size: 48
        color: Theme.accentSoft
    }
}
