import QtQuick
import QtQuick.Controls
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe the DialogButtonBox roles, so qmllint cannot find
//   members that exist at run time.

// The panel's confirmation before deleting the selection.
Dialog {
    id: root
    objectName: "panelConfirmDelete"

    required property PanelListModel panelList

    // The title counts the selection when the dialog opens.
    function ask() {
        title = panelList.confirmTitle
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Label {
        objectName: "panelConfirmText"
        width: parent.width
        text: root.panelList.confirmMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "panelConfirmDeleteButton"
            text: qsTr("Delete")
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
            onClicked: {
                root.panelList.deleteSelected()
                root.close()
            }
        }
        Button {
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            onClicked: root.close()
        }
    }
}
