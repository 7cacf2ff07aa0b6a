import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Every project as a card that opens it and takes dropped items, and the New Project sheet.
Item {
    id: root

    ProjectsModel {
        id: projectList
    }

    function createTyped() {
        projectList.create(sheet.name)
        sheet.name = ""
    }

    Column {
        objectName: "emptyProjects"
        visible: projectList.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width, 460)
        spacing: 16
        EmptyStateView {
            width: parent.width
            height: implicitHeight
            headline: "Context is everything."
            message: "Projects collect screenshots around what you're working on \u2014 a client, a remodel, a launch."
            systemImage: "folder"
        }
        Pill {
            anchors.horizontalCenter: parent.horizontalCenter
            label: "New Project"
            symbol: "plus"
            style: "primary"
            onClicked: sheet.open()
        }
        Text {
            objectName: "errorText"
            visible: projectList.errorText !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: projectList.errorText
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.destructive
        }
    }

    ListView {
        id: list
        objectName: "projectList"
        visible: projectList.count > 0
        anchors.fill: parent
        clip: true
        model: projectList
        spacing: 10
        topMargin: Theme.metrics.paddingLoose
        bottomMargin: Theme.metrics.paddingLoose
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        readonly property real columnWidth: Math.min(width, 620) - 2 * Theme.metrics.paddingLoose

        header: Item {
            width: list.width
            height: head.height + 14
            Column {
                id: head
                x: (list.width - list.columnWidth) / 2
                width: list.columnWidth
                spacing: 6
                Item {
                    width: parent.width
                    height: newPill.height
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.right: newPill.left
                        anchors.rightMargin: 8
                        elide: Text.ElideRight
                        text: "Drag a screenshot onto a project to file it."
                        textFormat: Text.PlainText
                        font: Typography.caption()
                        color: Theme.textSecondary
                    }
                    Pill {
                        id: newPill
                        objectName: "newProject"
                        anchors.right: parent.right
                        label: "New Project"
                        symbol: "plus"
                        style: "primary"
                        onClicked: sheet.open()
                    }
                }
                Text {
                    objectName: "errorText"
                    visible: projectList.errorText !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: projectList.errorText
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.destructive
                }
            }
        }

        delegate: Item {
            id: slot
            required property string projectId
            required property string name
            required property var count
            required property bool archived
            required property string subtitle
            width: list.width
            height: card.height
            ProjectCard {
                id: card
                x: (list.width - list.columnWidth) / 2
                width: list.columnWidth
                height: implicitHeight
                projects: projectList
                projectId: slot.projectId
                name: slot.name
                count: slot.count
                archived: slot.archived
                subtitle: slot.subtitle
            }
        }
    }

    NewProjectSheet {
        id: sheet
        objectName: "newProjectSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        projects: projectList
        onCreate: root.createTyped()
    }
}
