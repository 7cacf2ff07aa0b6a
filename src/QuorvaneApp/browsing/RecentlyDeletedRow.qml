import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// One deleted item: thumbnail, title, days left, Restore and Delete Now.
Item {
    id: root

    required property string itemId
    required property string title
    required property string daysLeftText
    required property string thumbnailPath

    property RecentlyDeletedModel deletedModel

    implicitHeight: Math.max(32, restore.implicitHeight) + 6
    height: implicitHeight

    ThumbnailRequest {
        id: thumb
        itemId: root.itemId
        relPath: root.thumbnailPath
        drawnSize: Qt.size(thumbView.width, thumbView.height)
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 12
        ThumbnailView {
            id: thumbView
            width: 44
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            image: thumb.image
            backdrop: Theme.surfaceSecondary
            topRadius: 6
            bottomRadius: 6
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 44 - restore.width - deleteNow.width - 3 * 12
            spacing: 2
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                font: Typography.body()
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "daysLeft"
                visible: AppServices !== null
                text: root.daysLeftText
                textFormat: Text.PlainText
                font: Typography.caption()
                color: Theme.textSecondary
            }
        }
        Button {
            id: restore
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Restore")
            onClicked: root.deletedModel.restore(root.itemId)
        }
        Button {
            id: deleteNow
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Delete Now")
            palette.buttonText: Theme.destructive
            onClicked: confirmDelete.open()
        }
    }

    Dialog {
        id: confirmDelete
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Permanently delete this screenshot?")
        Label {
            text: qsTr("The image, its text, and its metadata are removed for good.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Delete Permanently")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: { root.deletedModel.deleteNow(root.itemId); confirmDelete.close() }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                onClicked: confirmDelete.close()
            }
        }
    }
}
