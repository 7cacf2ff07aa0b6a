import QtQuick
import Quorvane.UI
import Quorvane.App

// Above the project cards: the drop hint, "New Project", and why a project was not made.
Item {
    id: header

    // The header sits in the list's content item.
    readonly property ProjectsList list: parent ? parent.parent as ProjectsList : null
    readonly property ProjectsModel projects: list ? list.model : null

    width: list ? list.width : 0
    height: column.height + 14

    Column {
        id: column
        x: (header.width - width) / 2
        width: Math.min(header.width, 620) - 2 * Theme.metrics.paddingLoose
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
                text: qsTr("Drag a screenshot onto a project to file it.")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: Theme.textSecondary
            }
            Pill {
                id: newPill
                objectName: "newProject"
                anchors.right: parent.right
                label: qsTr("New Project")
                symbol: "plus"
                style: "primary"
                onClicked: header.list.newProjectRequested()
            }
        }
        Text {
            objectName: "errorText"
            visible: header.projects !== null && header.projects.errorText !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: header.projects ? header.projects.errorText : ""
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.destructive
        }
    }
}
