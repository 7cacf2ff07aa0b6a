import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The panel's header: mark, name, inbox badge, then the five buttons.
RowLayout {
    id: root
    objectName: "panelHeader"

    required property PanelListModel panelList
    required property PanelHeader header

    spacing: 5

    VornMark {
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        Accessible.ignored: true
    }
    Text {
        text: qsTr("Quorvane")
        textFormat: Text.PlainText
        font: Typography.wordmark(15)
        color: Theme.textPrimary
    }
    Rectangle {
        objectName: "inboxBadge"
        Layout.preferredWidth: badgeText.implicitWidth + 14
        Layout.preferredHeight: badgeText.implicitHeight + 5
        radius: height / 2
        color: Theme.forest
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: root.panelList.inboxCount
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.bold: true
            color: Theme.paperIvory
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 4
    }
    PanelHeaderButton {
        objectName: "recordButton"
        symbol: root.header.recordSymbol
        help: root.header.recordHelp
        active: root.header.recording
        onClicked: root.header.toggleRecording()
    }
    PanelHeaderButton {
        objectName: "keepInFrontButton"
        symbol: root.header.pinSymbol
        help: root.header.pinHelp
        active: root.header.keepInFront
        onClicked: root.header.toggleKeepInFront()
    }
    PanelHeaderButton {
        objectName: "dockLeftButton"
        symbol: "rectangle.lefthalf.inset.filled"
        help: root.header.dockLeftHelp
        active: root.header.dockedLeft
        onClicked: root.header.dockLeft()
    }
    PanelHeaderButton {
        objectName: "dockRightButton"
        symbol: "rectangle.righthalf.inset.filled"
        help: root.header.dockRightHelp
        active: root.header.dockedRight
        onClicked: root.header.dockRight()
    }
    PanelHeaderButton {
        objectName: "expandButton"
        symbol: "arrow.up.left.and.arrow.down.right"
        help: root.header.expandHelp
        onClicked: root.header.expand()
    }
}
