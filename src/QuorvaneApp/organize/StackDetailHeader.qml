import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Above a stack's members: back and delete, the title to rename, the combined Markdown with
// its actions and preview, and the member count.
ColumnLayout {
    id: head

    // Set by the detail as soon as the header is made.
    property StackDetailModel detail

    signal back()
    signal deleteRequested()

    spacing: 16
    onDetailChanged: titleField.text = detail ? detail.title : ""

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text {
            objectName: "backButton"
            text: Symbols.glyph("chevron.left") + " " + qsTr("Stacks")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.accent
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: head.back()
            }
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "deleteButton"
            text: qsTr("Delete Stack")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.destructive
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: head.deleteRequested()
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
        ToolTip.text: qsTr("Click to rename this stack")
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
            placeholderText: qsTr("Stack title")
            font: Typography.title()
            color: Theme.textPrimary
            background: null
            // Each stack shown starts from its stored title.
            Connections {
                target: head.detail
                function onStackIdChanged() {
                    titleField.text = head.detail.title
                }
            }
            // Return and the loss of focus both commit; an unchanged title is no rename.
            onEditingFinished: if (head.detail) head.detail.commitRename(text)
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
            label: (head.detail?.combineLabel ?? "")
            style: "primary"
            onClicked: head.detail?.combine()
        }
        Pill {
            objectName: "copy"
            visible: (head.detail?.combined ?? false)
            label: qsTr("Copy")
            style: "neutral"
            onClicked: head.detail?.copy()
        }
        Pill {
            objectName: "export"
            visible: (head.detail?.combined ?? false)
            label: qsTr("Export\u2026")
            style: "neutral"
            onClicked: head.detail?.exportMarkdown()
        }
    }

    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: qsTr("Pages are merged in order with overlapping scroll regions removed. Every original screenshot stays untouched.")
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }

    Rectangle {
        objectName: "preview"
        visible: (head.detail?.combined ?? false)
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
                text: (head.detail?.combinedText ?? "")
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.textPrimary
            }
        }
    }

    Text {
        objectName: "memberCount"
        text: (head.detail?.countText ?? "")
        textFormat: Text.PlainText
        font: Typography.eyebrowStyle()
        color: Theme.textSecondary
    }
}
