import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The recorder options' header: the mark, "Record Screen" and the tagline.
RowLayout {
    id: root

    required property RecorderOptionsModel options

    spacing: 9
    VornMark {
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        color: MenuTheme.primary
        Accessible.ignored: true
    }
    ColumnLayout {
        spacing: 1
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Record Screen")
            textFormat: Text.PlainText
            font: Typography.wordmark(15)
            color: MenuTheme.primary
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.options.tagline
            textFormat: Text.PlainText
            font: Typography.compactCaption()
            color: MenuTheme.muted
        }
    }
}
