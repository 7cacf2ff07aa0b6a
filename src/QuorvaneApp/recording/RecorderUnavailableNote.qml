import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Recording cannot work on this desktop: say why.
ColumnLayout {
    id: root
    objectName: "unavailable"

    required property RecorderOptionsModel options

    visible: !options.available
    spacing: 10
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: qsTr("Screen recording isn't available here")
        textFormat: Text.PlainText
        font: Typography.body()
        color: MenuTheme.primary
        wrapMode: Text.Wrap
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.options.unavailableText
        textFormat: Text.PlainText
        font: Typography.caption()
        color: MenuTheme.muted
        wrapMode: Text.Wrap
    }
}
