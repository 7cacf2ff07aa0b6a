import QtQuick
import QtQuick.Layouts
import Quorvane.UI

// The title and body at the top of steps 1 to 5.
ColumnLayout {
    id: root

    property string title
    property string body

    Layout.fillWidth: true
    spacing: 8

    Text {
        objectName: "stepTitle"
        Layout.fillWidth: true
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.displayMedium()
        color: Theme.textPrimary
    }
    Text {
        Layout.fillWidth: true
        text: root.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body()
        color: Theme.textSecondary
    }
}
