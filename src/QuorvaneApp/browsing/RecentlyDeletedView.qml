import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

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
        headline: qsTr("Deleted, not gone.")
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
        text: qsTr("Empty\u2026")
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Permanently delete everything in Recently Deleted")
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
            width: list.width // qmllint disable unqualified
            deletedModel: deleted // qmllint disable unqualified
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
        padding: 20
        topPadding: 12
        Label {
            objectName: "confirmEmptyText"
            // Its own width, so the dialog's size follows from its content.
            width: Math.min(420, root.width - 88)
            text: qsTr("This removes the images, text, and metadata for good. It can't be undone.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            objectName: "confirmEmptyButtons"
            padding: 12
            leftPadding: 20
            rightPadding: 20
            bottomPadding: 16
            Button {
                text: qsTr("Delete Permanently")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: { deleted.emptyAll(); confirmEmpty.close() }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                onClicked: confirmEmpty.close()
            }
        }
    }
}
