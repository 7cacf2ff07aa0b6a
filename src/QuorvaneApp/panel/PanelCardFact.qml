import QtQuick
import Quorvane.UI

// One fact of an expanded panel card: a small capitalised label over its value.
Column {
    property string label
    property string value

    spacing: 1
    EyebrowText {
        text: parent.label
    }
    Text {
        objectName: "factValue"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: parent.value
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textPrimary
    }
}
