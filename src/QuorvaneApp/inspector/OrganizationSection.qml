import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// Filing the item: category, projects, tags and notes. Every change goes to the store and
// the section redraws from what the store then holds.
Column {
    id: root

    required property string itemId
    required property InspectorDetails inspector
    // Unsent notes and tags, kept by the inspector while other items are shown and until the
    // store took them.
    required property TextDrafts noteDrafts
    required property TextDrafts tagDrafts
    readonly property inspectorItem details: inspector.details
    readonly property ItemOrganization organization: ItemOrganization {
        inspector: root.inspector
        noteDrafts: root.noteDrafts
        tagDrafts: root.tagDrafts
    }

    spacing: 14

    // A menu's rows are made the first time it opens: an item shown is only sometimes filed,
    // and making them with every item shown would cost each card click a long frame.
    function openMenu(menu: Menu, rows: Instantiator) {
        rows.active = true
        menu.popup()
    }

    // Category
    Column {
        width: parent.width
        spacing: 4
        EyebrowText { text: qsTr("Category") }
        Item {
            objectName: "categoryButton"
            width: categoryLabel.implicitWidth
            height: categoryLabel.implicitHeight
            Row {
                id: categoryLabel
                spacing: 5
                CategoryChip {
                    visible: root.details.hasCategory
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.details.categoryName
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: !root.details.hasCategory
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Choose\u2026")
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.textSecondary
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.up.chevron.down"
                    size: 8
                    color: Theme.textSecondary
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.openMenu(categoryMenu, categoryRows)
            }
            KeyControl {
                name: qsTr("Category")
                description: root.details.hasCategory ? root.details.categoryName : qsTr("None")
                role: Accessible.ComboBox
                onActivated: root.openMenu(categoryMenu, categoryRows)
            }
            Menu {
                id: categoryMenu
                MenuItem {
                    text: qsTr("None")
                    onTriggered: root.organization.assignCategory(root.itemId, "")
                }
                MenuSeparator {}
                Instantiator {
                    id: categoryRows
                    active: false
                    model: root.inspector.categoryChoices
                    delegate: MenuItem {
                        text: modelData.name // qmllint disable unqualified
                        onTriggered: root.organization.assignCategory(root.itemId, modelData.id) // qmllint disable unqualified
                    }
                    onObjectAdded: function(index, object) { categoryMenu.insertItem(index + 2, object) }
                    onObjectRemoved: function(index, object) { categoryMenu.removeItem(object) }
                }
            }
        }
    }

    // Projects
    Column {
        width: parent.width
        spacing: 4
        EyebrowText { text: qsTr("Projects") }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.details.showProjectsHint
            text: qsTr("Create a project in the sidebar first.")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
        }
        Row {
            visible: !root.details.showProjectsHint
            spacing: 5
            Repeater {
                model: root.details.memberProjectNames
                delegate: TagChip {
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData // qmllint disable unqualified
                }
            }
            Item {
                objectName: "projectsButton"
                visible: root.inspector.projectChoices.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: plus.implicitWidth
                height: plus.implicitHeight
                SymbolIcon {
                    id: plus
                    symbol: "plus.circle"
                    size: 12
                    color: Theme.accent
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.openMenu(projectsMenu, projectRows)
                }
                KeyControl {
                    name: qsTr("Projects")
                    role: Accessible.ButtonMenu
                    controlRadius: width / 2
                    onActivated: root.openMenu(projectsMenu, projectRows)
                }
                Menu {
                    id: projectsMenu
                    Instantiator {
                        id: projectRows
                        active: false
                        model: root.inspector.projectChoices
                        delegate: MenuItem {
                            text: (modelData.member ? "\u2713 " : "") + modelData.name // qmllint disable unqualified
                            onTriggered: root.organization.toggleProject(root.itemId, modelData.id) // qmllint disable unqualified
                        }
                        onObjectAdded: function(index, object) { projectsMenu.insertItem(index, object) }
                        onObjectRemoved: function(index, object) { projectsMenu.removeItem(object) }
                    }
                }
            }
        }
    }

    // Tags
    Column {
        width: parent.width
        spacing: 6
        EyebrowText { text: qsTr("Tags") }
        FlowChips {
            visible: root.details.tagNames.length > 0
            width: parent.width
            names: root.details.tagNames
            organization: root.organization
            onRemove: function(name) { root.organization.removeTag(root.itemId, name) }
        }
        Rectangle {
            width: parent.width
            height: tagField.implicitHeight + 10
            radius: 7
            color: Theme.card
            border.width: 1
            border.color: Theme.separator
            FocusRing {
                shown: tagField.activeFocus
                controlRadius: parent.radius
            }
            TextInput {
                id: tagField
                objectName: "tagField"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 16
                clip: true
                font: Typography.caption()
                color: Theme.textPrimary
                selectByMouse: true
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Add tag")
                Accessible.focusable: true
                Accessible.focused: activeFocus
                // A tag not yet stored waits with its item while others are shown.
                Component.onCompleted: text = root.tagDrafts.draft(root.itemId)
                onTextChanged: root.tagDrafts.setDraft(root.itemId, text)
                onAccepted: root.organization.submitTag(root.itemId, text)
                Connections {
                    target: root.tagDrafts
                    function onSettled(id) {
                        if (id === root.itemId)
                            tagField.text = ""
                    }
                }
                Text {
                    anchors.fill: parent
                    visible: tagField.text.length === 0
                    text: qsTr("Add tag\u2026")
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.textSecondary
                }
            }
        }
    }

    // Notes
    Column {
        width: parent.width
        spacing: 6
        EyebrowText { text: qsTr("Notes") }
        Repeater {
            model: root.details.notes
            delegate: Rectangle {
                width: parent.width
                height: noteText.implicitHeight + 16
                radius: 7
                color: Theme.card
                TextEdit {
                    id: noteText
                    x: 8
                    y: 8
                    width: parent.width - 16 - 6 - removeNote.width
                    text: modelData.content // qmllint disable unqualified
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Typography.callout()
                    color: Theme.textPrimary
                }
                SymbolIcon {
                    id: removeNote
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    y: 8
                    symbol: "xmark.circle.fill"
                    size: 10
                    color: Theme.textSecondary
                    ToolTip.visible: removeArea.containsMouse
                    ToolTip.text: qsTr("Delete note")
                    MouseArea {
                        id: removeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.organization.deleteNote(root.itemId, modelData.id) // qmllint disable unqualified
                    }
                    KeyControl {
                        name: qsTr("Delete note")
                        controlRadius: width / 2
                        onActivated: root.organization.deleteNote(root.itemId, modelData.id) // qmllint disable unqualified
                    }
                }
            }
        }
        Rectangle {
            width: parent.width
            height: Math.min(noteField.contentHeight, noteField.font.pixelSize * 4 * 1.3) + 12
            radius: 7
            color: Theme.card
            border.width: 1
            border.color: Theme.separator
            clip: true
            // The frame clips its text, so the ring is drawn just inside it.
            FocusRing {
                shown: noteField.activeFocus
                anchors.margins: 0
                controlRadius: parent.radius - gap - border.width
            }
            TextEdit {
                id: noteField
                objectName: "noteField"
                x: 8
                y: 5
                width: parent.width - 16
                height: parent.height - 10
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font: Typography.callout()
                color: Theme.textPrimary
                selectByMouse: true
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Add a note")
                Accessible.multiLine: true
                Accessible.focusable: true
                Accessible.focused: activeFocus
                // Tab leaves the note for the next control; it types no tab character.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                // An unsent note waits with its item while others are shown.
                Component.onCompleted: text = root.noteDrafts.draft(root.itemId)
                onTextChanged: root.noteDrafts.setDraft(root.itemId, text)
                // Return adds the note; Shift+Return starts a new line.
                Keys.onReturnPressed: function(event) {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    root.organization.submitNote(root.itemId, text)
                }
                Connections {
                    target: root.noteDrafts
                    function onSettled(id) {
                        if (id === root.itemId)
                            noteField.text = ""
                    }
                }
                Text {
                    anchors.fill: parent
                    visible: noteField.text.length === 0
                    text: qsTr("Add a note\u2026")
                    textFormat: Text.PlainText
                    font: Typography.callout()
                    color: Theme.textSecondary
                }
            }
        }
    }
}
