import QtQuick
import QtQuick.Window
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// The main window's content: the docked panel or the full window by layout (a new panel
// starts again at its Inbox filter after the full window), the quick preview sheet, and the
// report of the hosting window to the model.
Item {
    id: root
    objectName: "mainWindowShell"

    readonly property bool docked: AppModel !== null && AppModel.docking.layout !== WindowDocking.Full

    Loader {
        id: layoutContent
        objectName: "layoutContent"
        anchors.fill: parent
        // Held while the first-run tour is open over the window.
        enabled: !(WindowShell && WindowShell.tourShown)
        sourceComponent: root.docked ? dockedComponent : fullComponent
    }

    Component {
        id: fullComponent
        FullWindow {}
    }
    Component {
        id: dockedComponent
        PanelView {}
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
            AppModel.docking.attach(root.Window.window);
    }
    Component.onCompleted: Qt.callLater(attachWindow) // qmllint disable type
    Window.onWindowChanged: Qt.callLater(attachWindow) // qmllint disable type
}
