import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// One project: opens on click, takes dropped library items, and offers archive and delete.
// The card is centred in the list, at most 620 wide with the list's inset.
Item {
    id: root

    // The overview's list, which the card acts on.
    readonly property ProjectsModel projects: ListView.view ? ListView.view.model : null
    required property string projectId
    required property string name
    required property var count
    required property bool archived
    required property string subtitle

    readonly property bool highlighted: projects !== null && projects.dropTarget === name

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: row.implicitHeight + 26

    Item {
        id: box
        x: (root.width - width) / 2
        width: Math.min(root.width, 620) - 2 * Theme.metrics.paddingLoose
        height: root.height

        CardShadow {
            anchors.fill: parent
            anchors.margins: -margin
            cornerRadius: Theme.metrics.cornerRadius
            blurRadius: Theme.shadow.cardRadius
            offsetY: Theme.shadow.cardY
            color: Theme.shadow.cardColor
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.metrics.cornerRadius
            color: Theme.card
            border.width: root.highlighted ? 2 : 1
            border.color: root.highlighted ? Theme.accent : Theme.withOpacity(Theme.separator, 0.7)
        }

        Row {
            id: row
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 12
            IconChip {
                id: chip
                anchors.verticalCenter: parent.verticalCenter
                symbol: "folder"
                size: 32
                tone: root.archived ? "clay" : "sage"
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - chip.width - score.width - chevron.width - 3 * row.spacing
                spacing: 2
                Text {
                    objectName: "projectName"
                    width: parent.width
                    text: root.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Typography.heading()
                    color: Theme.textPrimary
                }
                Text {
                    width: parent.width
                    text: root.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Typography.caption()
                    color: Theme.textSecondary
                }
            }
            ScorePill {
                id: score
                anchors.verticalCenter: parent.verticalCenter
                text: String(root.count)
                tone: root.archived ? "clay" : "sage"
            }
            SymbolIcon {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.right"
                size: 11
                color: Theme.textSecondary
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    menu.popup()
                else
                    root.projects.open(root.name)
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: root.name

        // Only the app's own item drags: anything else neither highlights the card nor drops.
        DropArea {
            anchors.fill: parent
            keys: [root.projects.dragType]
            onEntered: root.projects.dropTarget = root.name
            onExited: if (root.projects.dropTarget === root.name) root.projects.dropTarget = ""
            onDropped: drop => {
                root.projects.dropTarget = ""
                const accepted = root.projects.drop([drop.getDataAsString(root.projects.dragType)], root.name)
                if (accepted)
                    drop.acceptProposedAction()
                else
                    drop.accepted = false
            }
        }

        Menu {
            id: menu
            MenuItem {
                text: root.archived ? qsTr("Unarchive") : qsTr("Archive")
                onTriggered: root.projects.setArchived(root.projectId, !root.archived)
            }
            MenuItem {
                text: qsTr("Delete")
                onTriggered: root.projects.remove(root.projectId)
            }
        }
    }
}
