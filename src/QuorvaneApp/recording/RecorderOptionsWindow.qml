import QtQuick
import QtQuick.Window
import Quorvane.App

// The floating "Record Screen" panel. Its close button only hides it; the recording windows
// keep it, with its choices, for the next show.
Window {
    id: window

    required property RecorderOptionsModel options

    title: qsTr("Record Screen")
    flags: Qt.Tool | Qt.WindowStaysOnTopHint | Qt.CustomizeWindowHint | Qt.WindowTitleHint
           | Qt.WindowCloseButtonHint
    // Always the size of its content, which grows once the screens and windows are listed.
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: view.implicitWidth
    maximumWidth: view.implicitWidth
    minimumHeight: view.implicitHeight
    maximumHeight: view.implicitHeight
    color: "#1C1D1F"

    // Esc hides it as its close button does.
    Shortcut {
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        onActivated: window.close()
    }

    RecorderOptionsView {
        id: view
        objectName: "recorderOptions"
        anchors.fill: parent
        options: window.options
    }
}
