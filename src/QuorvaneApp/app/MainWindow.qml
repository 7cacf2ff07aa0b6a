import QtQuick
import QtQuick.Window
import Quorvane.App

// The main window's content: the full window (this build has no docked side panel), the
// quick preview sheet, and the report of the hosting window to the model.
Item {
    id: root
    objectName: "mainWindowShell"

    FullWindow {
        id: layoutContent
        anchors.fill: parent
    }

    QuickPreviewSheet {
        id: preview
    }

    SharePicker {
        id: sharePicker
    }

    // Reported on the next turn so the window is known once this content sits in it.
    function attachWindow() {
        if (root.Window.window)
            AppModel.attach(root.Window.window);
    }
    Component.onCompleted: Qt.callLater(attachWindow)
    Window.onWindowChanged: Qt.callLater(attachWindow)
}
