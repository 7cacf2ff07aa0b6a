import QtQuick
import QtQuick.Layouts
import Quorvane.App

// What to record: the whole screen, one window or a part of a screen.
Rectangle {
    id: root

    required property RecorderOptionsModel options

    Layout.preferredHeight: 28 + 6
    radius: 11
    color: Qt.rgba(1, 1, 1, 0.06)
    RowLayout {
        anchors.fill: parent
        anchors.margins: 3
        spacing: 3
        RecorderModeSegment { value: RecorderOptionsModel.EntireScreen; options: root.options }
        RecorderModeSegment { value: RecorderOptionsModel.SingleWindow; options: root.options }
        RecorderModeSegment { value: RecorderOptionsModel.Portion; options: root.options }
    }
}
