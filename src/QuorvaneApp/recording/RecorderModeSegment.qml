import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// One of the three modes in the recorder's mode switch; filled while it is the mode chosen.
Rectangle {
    id: segment

    required property int value
    required property RecorderOptionsModel options
    readonly property bool current: options.mode === value

    objectName: "mode" + value
    Layout.fillWidth: true
    Layout.preferredHeight: 28
    radius: 8
    color: current ? MenuTheme.primary : "transparent"
    Behavior on color { ColorAnimation { duration: 150 } }
    Text {
        id: title
        anchors.centerIn: parent
        text: segment.options.modeTitles[segment.value]
        textFormat: Text.PlainText
        font: Typography.caption()
        color: segment.current ? Theme.ink : MenuTheme.muted
    }
    MouseArea {
        anchors.fill: parent
        onClicked: segment.options.mode = segment.value
    }
    KeyControl {
        name: title.text
        role: Accessible.RadioButton
        checkable: true
        checked: segment.current
        controlRadius: segment.radius
        ringColor: MenuTheme.primary
        onActivated: segment.options.mode = segment.value
    }
}
