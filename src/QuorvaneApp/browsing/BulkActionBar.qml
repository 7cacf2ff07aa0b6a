import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The bar of bulk actions shown while selection mode is on. Hidden, its controls are not heard
// either: a screen reader would otherwise read out a "Delete 0" nobody can see.
Rectangle {
    id: root

    property BulkActions actions

    signal deleteRequested()
    signal stacked()

    implicitHeight: row.implicitHeight + 20
    height: implicitHeight
    color: Theme.card

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.separator
    }

    Row {
        id: row
        x: Theme.metrics.padding
        width: parent.width - 2 * Theme.metrics.padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Text {
            objectName: "countText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.actions ? root.actions.countText : ""
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
        }
        Text {
            objectName: "selectAll"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Select All")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.accent
            TapHandler { onTapped: root.actions.selectAll() }
            KeyControl {
                name: parent.text
                Accessible.ignored: !root.visible
                onActivated: root.actions.selectAll()
            }
        }
        Item {
            width: Math.max(0, row.width - x - buttons.width)
            height: 1
        }
        Row {
            id: buttons
            spacing: 10
            anchors.verticalCenter: parent.verticalCenter
            ShareToolbarButton {
                compact: false
                Accessible.ignored: !root.visible
            }
            Button {
                FocusRing {}
                objectName: "archiveButton"
                Accessible.ignored: !root.visible
                text: qsTr("Archive")
                icon.name: "archivebox"
                enabled: root.actions && root.actions.archiveEnabled
                onClicked: root.actions.archive()
            }
            Button {
                FocusRing {}
                objectName: "stackButton"
                Accessible.ignored: !root.visible
                text: qsTr("Stack")
                enabled: root.actions && root.actions.stackEnabled
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Group the selected screenshots into a stack")
                ToolTip.delay: 700
                onClicked: if (root.actions.stack()) root.stacked()
            }
            Button {
                FocusRing {}
                objectName: "deleteButton"
                Accessible.ignored: !root.visible
                text: root.actions ? root.actions.deleteLabel : ""
                enabled: root.actions && root.actions.deleteEnabled
                highlighted: true
                palette.button: Theme.destructive
                palette.buttonText: "white"
                onClicked: root.deleteRequested()
            }
        }
    }
}
