import QtQuick
import QtQuick.Window
import Quorvane.App

// The floating "Record Screen" panel. Its close button only hides it; the recording windows
// keep it, with its choices, for the next show.
Window {
    id: window

    required property RecorderOptionsModel options

    title: qsTr("Record Screen")
    flags: Qt.Tool | Qt.WindowStaysOnTopHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#1C1D1F"

    RecorderOptionsView {
        id: view
        objectName: "recorderOptions"
        anchors.fill: parent
        options: window.options
    }
}
