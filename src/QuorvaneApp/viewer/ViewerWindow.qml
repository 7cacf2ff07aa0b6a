import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// One item's own window: its image fitted, or its movie with a small control bar; images can
// be cropped into new items.
ApplicationWindow {
    id: window
    objectName: "viewerWindow"

    required property string itemId

    width: 1000
    height: 720
    minimumWidth: 520
    minimumHeight: 400
    title: viewer.title
    color: Theme.background

    ViewerModel {
        id: viewer
        itemID: window.itemId
    }

    header: ToolBar {
        objectName: "viewerToolbar"
        Accessible.name: qsTr("Viewer toolbar")
        background: Rectangle {
            color: Theme.surfaceSecondary
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.separator
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 8

            Item { Layout.fillWidth: true }

            BusyIndicator {
                objectName: "savingIndicator"
                visible: viewer.saving
                running: visible
                Layout.preferredHeight: 24
                Layout.preferredWidth: 24
            }
            Button {
                objectName: "cancelCropButton"
                visible: viewer.cropping && !viewer.saving
                text: qsTr("Cancel")
                onClicked: viewer.cancelCrop()
            }
            Button {
                objectName: "applyCropButton"
                visible: viewer.cropping && !viewer.saving
                text: qsTr("Apply Crop")
                highlighted: true
                enabled: viewer.canApply
                palette.button: enabled ? Theme.accent : Theme.surfaceSecondary
                palette.buttonText: enabled ? "white" : Theme.textSecondary
                onClicked: viewer.applyCrop()
            }
            Button {
                id: cropButton
                objectName: "cropButton"
                visible: !viewer.cropping && !viewer.saving && !viewer.isVideo
                text: qsTr("Crop")
                contentItem: Row {
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "crop"
                        size: 12
                        color: Theme.textPrimary
                        opacity: cropButton.enabled ? 1 : 0.4
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: cropButton.text
                        font: cropButton.font
                        color: Theme.textPrimary
                        opacity: cropButton.enabled ? 1 : 0.4
                    }
                }
                enabled: viewer.canCrop
                ToolTip.visible: hovered
                ToolTip.text: viewer.crop.help
                onClicked: viewer.startCrop()
            }
        }
    }

    ViewerWindowContent {
        id: content
        anchors.fill: parent
        viewer: viewer
    }

    // Esc leaves crop mode first, then closes the window, as Ctrl+W does.
    Shortcut {
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        onActivated: viewer.cropping ? viewer.cancelCrop() : window.close()
    }
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        onActivated: window.close()
    }

    // A movie stops when its window closes.
    onClosing: content.pause()
}
