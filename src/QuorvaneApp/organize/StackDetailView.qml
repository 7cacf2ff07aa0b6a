import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// One stack: back, delete, its title to rename, the combined Markdown with copy and export,
// and its members in stack order.
Item {
    id: root

    property string stackId

    signal back()
    signal openItem(string itemId)

    StackDetailModel {
        id: detail
        stackId: root.stackId
    }

    FilteredGrid {
        id: grid
        anchors.fill: parent
        listModel: detail.members
        minimumColumn: 210
        maximumColumn: 300
        onOpenItem: id => root.openItem(id)
        header: ColumnLayout {
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    objectName: "backButton"
                    text: Symbols.glyph("chevron.left") + " Stacks"
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.accent
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.back()
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "deleteButton"
                    text: "Delete Stack"
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.destructive
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: confirmDelete.open()
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: titleField.implicitHeight + 14
                radius: 8
                color: Theme.card
                border.width: titleField.activeFocus ? 1.5 : 1
                border.color: titleField.activeFocus ? Theme.accent : Theme.separator
                ToolTip.visible: titleHover.hovered
                ToolTip.text: "Click to rename this stack"
                ToolTip.delay: 700
                HoverHandler { id: titleHover }
                TextField {
                    id: titleField
                    objectName: "titleField"
                    anchors.left: parent.left
                    anchors.right: pencil.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    placeholderText: "Stack title"
                    font: Typography.title()
                    color: Theme.textPrimary
                    background: null
                    Component.onCompleted: text = detail.title
                    // Return and the loss of focus both commit; an unchanged title is no rename.
                    onEditingFinished: detail.commitRename(text)
                }
                SymbolIcon {
                    id: pencil
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "pencil"
                    size: 12
                    color: titleField.activeFocus ? Theme.accent : Theme.textSecondary
                    Accessible.ignored: true
                }
            }

            RowLayout {
                spacing: 8
                Pill {
                    objectName: "combine"
                    label: detail.combineLabel
                    style: "primary"
                    onClicked: detail.combine()
                }
                Pill {
                    objectName: "copy"
                    visible: detail.combined
                    label: "Copy"
                    style: "neutral"
                    onClicked: detail.copy()
                }
                Pill {
                    objectName: "export"
                    visible: detail.combined
                    label: "Export\u2026"
                    style: "neutral"
                    onClicked: detail.exportMarkdown()
                }
            }

            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Pages are merged in order with overlapping scroll regions removed. Every original screenshot stays untouched."
                textFormat: Text.PlainText
                font: Typography.compactCaption()
                color: Theme.textSecondary
            }

            Rectangle {
                objectName: "preview"
                visible: detail.combined
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(260, previewText.implicitHeight + 20)
                radius: 8
                color: Theme.card
                border.width: 1
                border.color: Theme.separator
                clip: true
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 10
                    contentHeight: previewText.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    TextEdit {
                        id: previewText
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: detail.combinedText
                        textFormat: TextEdit.PlainText
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Theme.textPrimary
                    }
                }
            }

            Text {
                objectName: "memberCount"
                text: detail.countText
                textFormat: Text.PlainText
                font: Typography.eyebrowStyle()
                color: Theme.textSecondary
            }
        }
    }

    Dialog {
        id: confirmDelete
        objectName: "confirmDelete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete this stack?"
        Label {
            text: "The screenshots stay in your library \u2014 only the grouping is removed."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Delete Stack"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    detail.dissolve()
                    confirmDelete.close()
                    root.back()
                }
            }
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmDelete.close()
            }
        }
    }
}
