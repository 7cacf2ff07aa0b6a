import QtQuick
import QtQuick.Window
import QtMultimedia
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check: the video sink
// type of QtMultimedia is not described in its qmltypes.

// The hover preview: above every window, never focused, and clicks pass through it to what
// lies below (an override-redirect window; a managed one's frame would take the clicks).
// Without a compositing manager it is drawn opaque with square corners.
Window {
    id: window
    objectName: "hoverPreviewWindow"

    readonly property bool translucent: HoverPreviewController ? HoverPreviewController.translucent : false
    readonly property bool playing: HoverPreviewController !== null && HoverPreviewController.shown && HoverPreviewController.hasVideo
    // Qt Quick's software renderer draws nothing of a VideoOutput: the frames go to a picture.
    readonly property bool framesAsPictures: frames.software

    // Where the compositor places every window (native Wayland): a pop-up of the card's window.
    readonly property bool popup: HoverPreviewController !== null && HoverPreviewController.placedByDesktop
    flags: (popup ? Qt.ToolTip : Qt.Window | Qt.BypassWindowManagerHint | Qt.WindowStaysOnTopHint)
           | Qt.FramelessWindowHint | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
    transientParent: popup && HoverPreviewController ? HoverPreviewController.anchorWindow : null
    color: translucent ? "transparent" : "black"
    // Shown at once; hidden through QuietHides (as a Wayland client, once its last frame was
    // answered), and shown again meanwhile calls that hide off. Not a binding of `visible`: that
    // would hide the window at once, before the handler could ask for a quiet hide.
    readonly property bool mapped: HoverPreviewController !== null && HoverPreviewController.previewMapped
    visible: false
    onMappedChanged: {
        if (mapped) {
            QuietHides.callOff(window)
            window.visible = true
        } else {
            QuietHides.hide(window)
        }
    }
    // The first showing once the window applied its own settings (deferred as well).
    Component.onCompleted: Qt.callLater(() => { if (window.mapped) window.visible = true }) // qmllint disable type
    // Room around the picture for its drop shadow, which only a compositor can show.
    readonly property real shadowMargin: translucent ? Math.ceil(shadow.margin) : 0
    x: (HoverPreviewController ? HoverPreviewController.frame.x : 0) - shadowMargin
    y: (HoverPreviewController ? HoverPreviewController.frame.y : 0) - shadowMargin
    width: (HoverPreviewController ? Math.max(1, HoverPreviewController.frame.width) : 1) + 2 * shadowMargin
    height: (HoverPreviewController ? Math.max(1, HoverPreviewController.frame.height) : 1) + 2 * shadowMargin

    CardShadow {
        id: shadow
        objectName: "previewShadow"
        visible: window.translucent
        x: window.shadowMargin - margin
        y: window.shadowMargin - margin
        width: clip.width + 2 * margin
        height: clip.height + 2 * margin
        cornerRadius: clip.radius
        blurRadius: 28
        offsetY: 8
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    Rectangle {
        id: clip
        objectName: "previewSurface"
        anchors.fill: parent
        anchors.margins: window.shadowMargin
        radius: window.translucent ? 12 : 0
        color: "black"
        clip: true

        FittedImage {
            objectName: "previewImage"
            anchors.fill: parent
            visible: !window.playing
            image: HoverPreviewController ? HoverPreviewController.image : undefined
        }

        // A movie plays muted (no audio output at all) and loops; it stops with its source.
        MediaPlayer {
            id: player
            source: window.playing && HoverPreviewController ? HoverPreviewController.videoSource : ""
            loops: MediaPlayer.Infinite
            videoOutput: colours.input // qmllint disable
            onSourceChanged: if (window.playing) play(); else stop()
        }
        VideoColourSink {
            id: colours
            output: window.framesAsPictures ? null : videoOutput.videoSink // qmllint disable
            pictures: window.framesAsPictures ? frames : null
            source: player.source
        }
        VideoOutput {
            id: videoOutput
            objectName: "previewVideo"
            anchors.fill: parent
            visible: window.playing && !window.framesAsPictures
            fillMode: VideoOutput.PreserveAspectFit
        }
        VideoFrameItem {
            id: frames
            // Read in an item's own scope: a window has no such attached property.
            readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
            anchors.fill: parent
            visible: window.playing && window.framesAsPictures
        }

        Rectangle {
            objectName: "previewTitle"
            visible: HoverPreviewController !== null && HoverPreviewController.title !== ""
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 10
            width: Math.min(titleText.implicitWidth + 20, parent.width - 20)
            height: titleText.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.55)
            Text {
                id: titleText
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: Text.AlignVCenter
                text: HoverPreviewController ? HoverPreviewController.title : ""
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.system(12, Font.Medium)
            }
        }
    }

    Rectangle {
        anchors.fill: clip
        radius: clip.radius
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.35)
        border.width: 1.5
    }
}
