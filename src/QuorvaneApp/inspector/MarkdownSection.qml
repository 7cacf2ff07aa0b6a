import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The item's Markdown: mode picker, Generate/Regenerate, Edit in a sheet, Revert to
// Generated, Copy and Export.
Column {
    id: root

    required property string itemId
    required property InspectorDetails inspector
    readonly property inspectorItem details: inspector.details
    readonly property bool hasMarkdown: details.hasMarkdown
    // 0 exact, 1 clean, 2 AI-ready; starts at the stored mode when there is one.
    property int mode: 1
    property bool copied: false
    property string draft: ""

    spacing: 8

    Component.onCompleted: if (root.details.storedMode >= 0) root.mode = root.details.storedMode

    Timer {
        id: copiedReset
        interval: 1500
        onTriggered: root.copied = false
    }

    // A layout rather than widths bound to implicit widths: hidden links take no room and no
    // width depends on itself.
    RowLayout {
        width: parent.width
        spacing: 8
        EyebrowText {
            id: heading
            text: qsTr("Markdown")
            Layout.alignment: Qt.AlignVCenter
        }
        Text {
            id: editedBadge
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.details.userEdited
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Edited by you")
            textFormat: Text.PlainText
            font: Typography.compactCaption()
            color: Theme.accent
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 1
        }
        Text {
            id: copyLink
            objectName: "copyMarkdown"
            visible: root.hasMarkdown
            Layout.alignment: Qt.AlignVCenter
            text: root.copied ? qsTr("Copied") : qsTr("Copy")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.accent
            KeyControl {
                name: copyLink.text
                onActivated: copyMarkdownArea.clicked(null)
            }
            MouseArea {
                id: copyMarkdownArea
                anchors.fill: parent
                onClicked: {
                    if (root.inspector.copyMarkdown(root.itemId)) {
                        root.copied = true
                        if (!copiedReset.running)
                            copiedReset.start()
                    }
                }
            }
        }
        Text {
            id: exportLink
            visible: root.hasMarkdown
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Export\u2026")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
            MouseArea {
                anchors.fill: parent
                onClicked: root.inspector.exportMarkdown(root.itemId)
            }
            KeyControl {
                name: exportLink.text
                onActivated: root.inspector.exportMarkdown(root.itemId)
            }
        }
    }

    // Mode picker: changing it changes nothing stored.
    Row {
        objectName: "modePicker"
        spacing: 0
        Accessible.name: qsTr("Mode")
        Repeater {
            model: [qsTr("Exact"), qsTr("Clean"), qsTr("AI-Ready")]
            delegate: Rectangle {
                width: segmentText.implicitWidth + 22
                height: 24
                radius: 6
                color: root.mode === index ? Theme.card : "transparent" // qmllint disable unqualified
                border.width: 1
                border.color: Theme.separator
                Text {
                    id: segmentText
                    anchors.centerIn: parent
                    text: modelData // qmllint disable unqualified
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: root.mode === index ? Theme.textPrimary : Theme.textSecondary // qmllint disable unqualified
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.mode = index // qmllint disable unqualified
                }
                KeyControl {
                    name: modelData // qmllint disable unqualified
                    role: Accessible.RadioButton
                    checkable: true
                    checked: root.mode === index // qmllint disable unqualified
                    controlRadius: 6
                    onActivated: root.mode = index // qmllint disable unqualified
                }
            }
        }
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.details.ocrDone
        width: parent.width
        text: qsTr("Markdown is generated from the screenshot's text \u2014 it becomes available once text recognition finishes.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.callout()
        color: Theme.textSecondary
    }

    Row {
        visible: root.details.ocrDone
        spacing: 6
        Button {
            FocusRing {}
            objectName: "generateMarkdown"
            text: root.details.generateTitle
            font: Typography.caption()
            onClicked: root.inspector.generateMarkdown(root.itemId, root.mode)
        }
        Button {
            FocusRing {}
            objectName: "editMarkdown"
            visible: root.hasMarkdown
            text: qsTr("Edit")
            font: Typography.caption()
            onClicked: {
                root.draft = root.details.markdown
                editor.open()
            }
        }
        Text {
            visible: root.details.userEdited
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Revert to Generated")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
            MouseArea {
                anchors.fill: parent
                onClicked: root.inspector.revertUserMarkdown(root.itemId)
            }
            KeyControl {
                name: qsTr("Revert to Generated")
                onActivated: root.inspector.revertUserMarkdown(root.itemId)
            }
        }
    }

    Rectangle {
        objectName: "markdownPreview"
        visible: root.details.ocrDone && root.hasMarkdown
        width: parent.width
        height: Math.min(240, markdownText.implicitHeight + 16)
        radius: 8
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
        Flickable {
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            contentWidth: width
            contentHeight: markdownText.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            TextEdit {
                id: markdownText
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Markdown")
                Accessible.readOnly: true
                Accessible.multiLine: true
                x: 8
                y: 8
                width: parent.width - 16
                text: root.details.markdown
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pointSize: 11.5 * 0.75
                color: Theme.textPrimary
            }
        }
    }

    Text {
        objectName: "markdownCaption"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.details.ocrDone && root.details.markdownCaption !== ""
        text: root.details.markdownCaption
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }

    MarkdownEditorSheet {
        id: editor
        objectName: "markdownEditorSheet"
        title: root.details.editorTitle
        text: root.draft
        onTextEdited: function(value) { root.draft = value }
        // Closed only once stored: on a failure the banner says why and the text stays.
        onSaveRequested: root.inspector.saveUserMarkdown(root.itemId, root.draft)
    }
    Connections {
        target: root.inspector
        function onMarkdownSaved(id) {
            if (id === root.itemId)
                editor.close()
        }
    }
}
