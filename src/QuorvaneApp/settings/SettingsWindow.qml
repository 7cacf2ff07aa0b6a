import QtQuick
import QtQuick.Window
import Quorvane.UI
import Quorvane.App

// The Settings window: 520 wide.
Window {
    id: window
    objectName: "settingsWindow"
    title: qsTr("Settings")
    width: 520
    minimumWidth: 520
    maximumWidth: 520
    // Tall enough for the AI tab, the longest.
    height: 540
    minimumHeight: 540
    color: Theme.background

    SettingsView {
        id: view
        anchors.fill: parent
        // The keys start here, so Esc reaches the window from whichever control has them; an
        // open list or menu takes its own Esc first.
        focus: true
        Keys.onEscapePressed: window.close()
    }
    Shortcut {
        sequence: CommandKeys.sequence("closeWindow")
        context: Qt.WindowShortcut
        onActivated: window.close()
    }
}
