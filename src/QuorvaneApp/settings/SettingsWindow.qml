import QtQuick
import QtQuick.Window
import Quorvane.UI
import Quorvane.App

// The Settings window: 520 wide, as tall as its tallest tab needs.
Window {
    id: window
    objectName: "settingsWindow"
    title: "Settings"
    width: 520
    minimumWidth: 520
    maximumWidth: 520
    height: Math.max(360, view.implicitHeight)
    minimumHeight: height
    color: Theme.background

    SettingsView {
        id: view
        anchors.fill: parent
    }
}
