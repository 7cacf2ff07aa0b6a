import QtQuick
import Quorvane.UI

// Small capital label over a value the user can select and copy.
Column {
    id: root

    property string label
    property string value

    width: parent ? parent.width : implicitWidth
    spacing: 3

    EyebrowText {
        objectName: "label"
        text: root.label
    }
    TextEdit {
        objectName: "value"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: root.label
        width: root.width
        text: root.value
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: Typography.body()
        color: Theme.textPrimary
        selectionColor: Theme.withOpacity(Theme.accent, 0.3)
        selectedTextColor: Theme.textPrimary
    }
}
