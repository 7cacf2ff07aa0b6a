import QtQuick
import QtQuick.Window
import Quorvane.App

// The region picker over one whole screen, above every window. Override-redirect, so the
// window manager neither frames nor moves it; it takes the keyboard for Esc.
Window {
    id: window

    required property RegionPicker picker

    flags: Qt.BypassWindowManagerHint | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "black"

    RegionSelectView {
        objectName: "regionSelect"
        anchors.fill: parent
        picker: window.picker
        focus: true
    }
}
