import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check: the video sink
// type of QtMultimedia is not described in its qmltypes.

// A movie with a small control bar: play / pause, position and time. It does not start by
// itself; until it first plays it shows the movie's first frame.
Item {
    id: root
    objectName: "videoPlayer"

    required property url source
    // The first frame (an image), or null while it is read.
    property var poster: null
    // Set once the movie has played; the video output shows frames from then on.
    property bool started: false
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState

    // The 6.4 type description lacks qint64, so position and duration are read by name.
    readonly property var media: player
    readonly property real position: media.position
    readonly property real duration: media.duration

    function pause() { player.pause(); }

    // The same rounding as the cards' duration badge.
    function timeText(ms) {
        return ItemActions ? ItemActions.formatDuration(Math.max(0, ms) / 1000) : "";
    }

    // Qt Quick's software renderer draws nothing of a VideoOutput: the frames go to a picture.
    readonly property bool framesAsPictures: GraphicsInfo.api === GraphicsInfo.Software

    onSourceChanged: started = false

    MediaPlayer {
        id: player
        source: root.source
        videoOutput: colours.input // qmllint disable
        audioOutput: AudioOutput {}
    }
    VideoColourSink {
        id: colours
        output: root.framesAsPictures ? null : output.videoSink // qmllint disable
        pictures: root.framesAsPictures ? frames : null
        source: player.source
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    VideoOutput {
        id: output
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        fillMode: VideoOutput.PreserveAspectFit
        visible: !root.framesAsPictures
    }
    VideoFrameItem {
        id: frames
        anchors.fill: output
        visible: root.framesAsPictures
    }

    FittedImage {
        objectName: "videoPoster"
        anchors.fill: output
        visible: !root.started && root.poster !== null
        image: root.poster
    }

    Rectangle {
        id: bar
        objectName: "videoControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        color: Theme.surfaceSecondary

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 12
            spacing: 10

            ToolButton {
                objectName: "playPauseButton"
                Layout.preferredWidth: 32
                Accessible.name: root.playing ? qsTr("Pause") : qsTr("Play")
                contentItem: SymbolIcon {
                    symbol: root.playing ? "pause.fill" : "play.fill"
                    size: 14
                    color: Theme.textPrimary
                }
                onClicked: {
                    if (root.playing) {
                        player.pause()
                    } else {
                        root.started = true
                        player.play()
                    }
                }
            }
            Slider {
                objectName: "positionSlider"
                Layout.fillWidth: true
                Accessible.name: qsTr("Position")
                Accessible.description: timeLabel.text
                // In seconds, as a screen reader reads it out; it reads the range by these names.
                readonly property real minimumValue: from
                readonly property real maximumValue: to
                from: 0
                to: Math.max(1, root.duration / 1000)
                stepSize: 1
                value: root.position / 1000
                enabled: player.seekable
                onMoved: {
                    root.started = true
                    root.media.position = Math.round(value * 1000)
                }
            }
            Text {
                id: timeLabel
                objectName: "timeLabel"
                text: root.timeText(root.position) + " / " + root.timeText(root.duration)
                color: Theme.textSecondary
                font: Typography.caption()
            }
        }
    }
}
