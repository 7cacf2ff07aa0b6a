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
            objectName: "newProjectPill"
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

    Flickable {
        id: list
        objectName: "projectList"
        visible: projectList.count > 0
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight + 2 * Theme.metrics.paddingLoose
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: cards
            x: (list.width - width) / 2
            y: Theme.metrics.paddingLoose
            width: Math.min(list.width, 620) - 2 * Theme.metrics.paddingLoose
            spacing: 10

            Item {
                width: parent.width
                height: newPill.height + 4
                Text {
                    anchors.verticalCenter: newPill.verticalCenter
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
            Repeater {
                model: projectList
                delegate: ProjectCard {
                    width: parent ? parent.width : 0
                    height: implicitHeight
                }
                // The cards act on the list; the delegate itself sees only its own data.
                onItemAdded: (index, item) => (item as ProjectCard).projects = projectList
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
