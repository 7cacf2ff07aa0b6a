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

    Column {
        objectName: "emptyProjects"
        visible: projectList.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width, 460)
        spacing: 16
        EmptyStateView {
            width: parent.width
            height: implicitHeight
            headline: qsTr("Context is everything.")
            message: qsTr("Projects collect screenshots around what you're working on \u2014 a client, a remodel, a launch.")
            systemImage: "folder"
        }
        Pill {
            objectName: "newProjectPill"
            anchors.horizontalCenter: parent.horizontalCenter
            label: qsTr("New Project")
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

    ProjectsList {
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
        header: ProjectsHeader {}
        delegate: ProjectCard {}
        onNewProjectRequested: sheet.open()
    }

    NewProjectSheet {
        id: sheet
        objectName: "newProjectSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        projects: projectList
    }
}
