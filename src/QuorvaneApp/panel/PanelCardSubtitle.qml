import QtQuick
import Quorvane.UI

// Under a panel card's title: the app it was captured from, if known, and how long ago.
Row {
    id: root
    objectName: "subtitle"

    property string sourceAppName
    property string age

    spacing: 5

    Text {
        id: appName
        objectName: "sourceApp"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.sourceAppName !== ""
        width: Math.min(implicitWidth, root.width - sep.width - ageText.width - 10)
        text: root.sourceAppName
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: sep
        visible: appName.visible
        text: "·"
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }
    Text {
        id: ageText
        objectName: "age"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.age
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
        maximumLineCount: 1
    }
}
