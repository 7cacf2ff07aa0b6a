import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - deferred-property-id: the popup's content item carries ids that its own children use; Qt
//   6.4's qmllint warns that this makes the deferred assignment immediate, which is intended
//   here.
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// The quick preview of the previewed item: open exactly while the model names one. The image
// is decoded off the main thread; a movie or an unreadable file keeps the progress indicator.
Popup {
    id: sheet
    objectName: "quickPreviewSheet"

    parent: Overlay.overlay
    modal: true
    anchors.centerIn: parent
    width: Math.max(640, Math.min(parent ? parent.width - 80 : 640, 1000))
    height: Math.max(420, Math.min(parent ? parent.height - 80 : 420, 760))
    padding: 16
    closePolicy: Popup.CloseOnEscape
    // Esc reaches a popup only while it holds the focus.
    focus: true

    function sync() {
        if (AppModel.previewItemID !== "")
            open();
        else
            close();
    }
    Connections {
        target: AppModel
        function onPreviewItemIDChanged() { sheet.sync(); }
    }
    Component.onCompleted: sync()
    // Escape (the platform's dismissal) clears the previewed item.
    onClosed: AppModel.previewItemID = ""

    background: Rectangle {
        color: Theme.background
        radius: Theme.metrics.cornerRadius
    }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: imageLoader
                anchors.fill: parent
                active: sheet.opened || sheet.visible
                sourceComponent: Image {
                    objectName: "previewImage"
                    source: WindowShell.previewFileUrl(AppModel.previewItemID)
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                }
            }
            // Runs only while the sheet is on screen: a closed sheet has no image either, and
            // a spinner left running there draws the window again at every frame.
            BusyIndicator {
                objectName: "previewSpinner"
                anchors.centerIn: parent
                running: sheet.visible && (!imageLoader.item || imageLoader.item.status !== Image.Ready) // qmllint disable type
                visible: running
            }
        }

        Button {
            objectName: "previewDone"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Done")
            highlighted: true
            onClicked: AppModel.previewItemID = ""
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: AppModel.previewItemID = ""
    }
}
