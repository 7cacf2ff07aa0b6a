import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - deferred-property-id: the popup's content item carries ids that its own children use; Qt
//   6.4's qmllint warns that this makes the deferred assignment immediate, which is intended
//   here.

// The sheet in which the user edits an item's Markdown. Save asks the host to store the text;
// the host closes the sheet once the store has it, so a failed save keeps what was typed.
Popup {
    id: root

    property string title
    property string text
    signal textEdited(string value)
    signal saveRequested()

    parent: Overlay.overlay
    modal: true
    focus: true
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: Math.max(560, parent ? parent.width * 0.6 : 560)
    height: Math.max(460, parent ? parent.height * 0.6 : 460)
    padding: 16
    closePolicy: Popup.CloseOnEscape
    onOpened: area.forceActiveFocus()

    background: Rectangle {
        color: Theme.surfaceSecondary
        radius: Theme.metrics.cornerRadius
        border.width: 1
        border.color: Theme.separator
    }

    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 12
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: Typography.title()
            color: Theme.textPrimary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Rectangle {
            width: parent.width
            height: parent.height - 2 * parent.spacing - 40 - 34
            radius: 8
            color: Theme.card
            border.width: 1
            border.color: Theme.separator
            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                TextArea {
                    id: area
                    objectName: "markdownEditor"
                    text: root.text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pointSize: 9
                    color: Theme.textPrimary
                    background: null
                    onTextChanged: if (text !== root.text) root.textEdited(text)
                    // Tab leaves the text for the buttons, as in the note field; it types no
                    // tab character.
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                FocusRing {}
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            Button {
                FocusRing {}
                objectName: "saveMarkdown"
                text: qsTr("Save")
                highlighted: true
                onClicked: root.saveRequested()
            }
        }
    }
}
