import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Share, archive, stack and delete for the panel's selection. Delete asks first: the panel
// opens its confirmation on deleteRequested.
Rectangle {
    id: root
    objectName: "panelBulkBar"

    required property PanelListModel panelList
    signal deleteRequested()

    visible: panelList.selectionMode && panelList.selectedCount > 0
    implicitHeight: bulkRow.implicitHeight + 20
    color: Theme.surfaceSecondary

    RowLayout {
        id: bulkRow
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        ShareToolbarButton {
            objectName: "panelShareButton"
            palette.button: Theme.card
            compact: true
            Layout.preferredWidth: 36
        }
        PanelBarButton {
            objectName: "panelArchiveButton"
            symbol: "archivebox"
            palette.button: Theme.card
            Layout.fillWidth: true
            text: qsTr("Archive")
            onClicked: root.panelList.archive()
        }
        PanelBarButton {
            objectName: "panelStackButton"
            symbol: "square.stack"
            // Only the face: the text keeps the palette's disabled colour.
            palette.button: Theme.card
            Layout.fillWidth: true
            text: qsTr("Stack")
            enabled: root.panelList.stackEnabled
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Group the selected screenshots into a stack")
            ToolTip.delay: 700
            onClicked: root.panelList.stack()
        }
        PanelBarButton {
            objectName: "panelDeleteButton"
            symbol: "trash"
            Layout.fillWidth: true
            text: root.panelList.deleteLabel
            palette.button: Theme.destructive
            palette.buttonText: "white"
            onClicked: root.deleteRequested()
        }
    }
}
