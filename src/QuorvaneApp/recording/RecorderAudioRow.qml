import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Whether the recording takes the system audio.
RowLayout {
    id: root

    required property RecorderOptionsModel options

    Text {
        id: audioLabel
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: qsTr("Record system audio")
        textFormat: Text.PlainText
        font: Typography.body()
        color: MenuTheme.primary
    }
    Switch {
        id: audioSwitch
        objectName: "systemAudio"
        Accessible.name: audioLabel.text
        FocusRing {
            border.color: MenuTheme.primary
        }
        checked: root.options.systemAudio
        indicator: Rectangle {
            implicitWidth: 38
            implicitHeight: 22
            x: audioSwitch.leftPadding
            y: (audioSwitch.height - height) / 2
            radius: height / 2
            color: audioSwitch.checked ? Theme.sage : Qt.rgba(1, 1, 1, 0.22)
            Rectangle {
                x: audioSwitch.checked ? parent.width - width - 2 : 2
                y: 2
                width: 18
                height: 18
                radius: 9
                color: "white"
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
        onToggled: root.options.systemAudio = checked
    }
}
