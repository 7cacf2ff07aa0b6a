import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Recently Deleted: every deleted item, most recently deleted first, with restore, delete now
// and emptying the whole section. The search does not apply here.
Item {
    id: root


    RecentlyDeletedModel {
        id: deleted
    }

    EmptyStateView {
        objectName: "emptyState"
        visible: deleted.count === 0
        anchors.fill: parent
        headline: "Deleted, not gone."
        message: deleted.emptyMessage
        systemImage: "trash"
    }

    Button {
        id: emptyButton
        objectName: "emptyButton"
        visible: deleted.count > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.metrics.padding
        text: "Empty\u2026"
        ToolTip.visible: hovered
        ToolTip.text: "Permanently delete everything in Recently Deleted"
        ToolTip.delay: 700
        onClicked: confirmEmpty.open()
    }

    ListView {
        id: list
        objectName: "deletedList"
        visible: deleted.count > 0
        anchors.fill: parent
        anchors.topMargin: emptyButton.height + 2 * Theme.metrics.padding
        anchors.leftMargin: Theme.metrics.paddingLoose
        anchors.rightMargin: Theme.metrics.paddingLoose
        clip: true
        model: deleted
        delegate: RecentlyDeletedRow {
            width: list.width
            deletedModel: deleted
        }
        ScrollBar.vertical: ScrollBar {}
    }

    Dialog {
        id: confirmEmpty
        objectName: "confirmEmpty"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: deleted.confirmEmptyTitle
        Label {
            text: "This removes the images, text, and metadata for good. It can't be undone."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Delete Permanently"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { deleted.emptyAll(); confirmEmpty.close() }
            }
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmEmpty.close()
            }
        }
    }
}
