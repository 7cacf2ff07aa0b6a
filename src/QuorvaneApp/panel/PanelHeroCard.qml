import QtQuick
import Quorvane.UI
import Quorvane.App

// The panel's hero card: what waits in the inbox, whatever the filter.
Item {
    id: root
    objectName: "heroCard"

    required property PanelListModel panelList

    implicitHeight: hero.implicitHeight + 26
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("New in inbox: %1").arg(root.panelList.inboxCount)

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: Theme.shadow.cardY
        radius: 16
        color: Theme.shadow.cardColor
    }
    GradientSurface {
        anchors.fill: parent
        radius: 16
    }
    Column {
        id: hero
        x: 16
        y: 13
        width: parent.width - 32
        spacing: 2
        Text {
            text: qsTr("New in inbox")
            textFormat: Text.PlainText
            font: Typography.tracked(Typography.eyebrow(), 1.4, true)
            color: Theme.paperIvory
            opacity: 0.82
        }
        Text {
            objectName: "heroCount"
            text: root.panelList.inboxCount
            textFormat: Text.PlainText
            font: Typography.displayNumber(38)
            color: Theme.paperIvory
        }
        Text {
            objectName: "heroCaption"
            width: parent.width
            text: root.panelList.heroCaption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.compactCaption()
            color: Theme.paperIvory
            opacity: 0.88
        }
    }
}
