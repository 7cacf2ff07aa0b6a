import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The "main" window: the shell, or the store failure when the library could not open.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"

    readonly property bool failed: QuorvaneApp.storeFailed
    readonly property bool docked: AppModel !== null && AppModel.docking.layout !== WindowDocking.Full

    width: 1240
    height: 780
    minimumWidth: failed ? 0 : docked ? 300 : 940
    minimumHeight: failed ? 0 : docked ? 480 : 560
    visible: true
    title: "Quorvane" // untranslated: the product's name
    color: "#242724"

    menuBar: AppMenuBar {}

    CommandShortcuts {}

    Loader {
        id: content
        objectName: "mainContent"
        anchors.fill: parent
        sourceComponent: mainWindow.failed ? failureComponent : shellComponent
    }

    Component {
        id: failureComponent
        StoreFailureView {}
    }
    Component {
        id: shellComponent
        MainWindow {}
    }
}
