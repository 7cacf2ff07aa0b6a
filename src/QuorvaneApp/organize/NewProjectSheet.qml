import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Names a new project. Cancel clears the name; Create and Return make it and close once it is
// made (a busy store answers later), or keep the sheet open with the typed name when the
// project could not be made (the banner says why).
Dialog {
    id: root

    required property ProjectsModel projects
    property alias name: field.text

    function submit() {
        if (!root.projects.creating)
            root.projects.create(field.text)
    }

    Connections {
        target: root.projects
        function onCreated() {
            if (root.opened)
                root.close()
        }
    }

    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onOpened: field.forceActiveFocus()
    // The name field keeps nothing between openings.
    onClosed: field.text = ""
    background: Rectangle {
        radius: 12
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
    }

    ColumnLayout {
        spacing: 14
        Text {
            text: qsTr("New Project")
            textFormat: Text.PlainText
            font: Typography.title()
            color: Theme.textPrimary
        }
        TextField {
            id: field
            objectName: "projectName"
            Layout.preferredWidth: 280
            placeholderText: qsTr("Project name")
            color: Theme.textPrimary
            placeholderTextColor: Theme.textSecondary
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: Theme.background
                border.width: field.activeFocus ? 1.5 : 1
                border.color: field.activeFocus ? Theme.accent : Theme.separator
            }
            onAccepted: root.submit()
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Pill {
                objectName: "cancel"
                label: qsTr("Cancel")
                style: "neutral"
                onClicked: {
                    field.text = ""
                    root.close()
                }
            }
            Pill {
                objectName: "create"
                label: qsTr("Create")
                style: "primary"
                available: !root.projects.isBlank(field.text) && !root.projects.creating
                onClicked: root.submit()
            }
        }
    }
}
