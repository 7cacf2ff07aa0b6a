import QtQuick
import Quorvane.UI

// The keyboard focus mark of a control: a 2-pt ring just outside it, drawn only while the
// control holds the active focus. Place it as a child of the control.
Rectangle {
    objectName: "focusRing"

    // The control it marks; its parent unless set.
    property Item control: parent
    property real controlRadius: 8
    property real gap: 2
    // Whether it shows; a field whose frame is the control sets this from its input. A Quick
    // Controls control shows it for keyboard focus only (its visualFocus).
    property bool shown: control !== null
                         && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    anchors.fill: control
    anchors.margins: -(gap + border.width)
    radius: controlRadius + gap + border.width
    z: 100
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    Accessible.ignored: true
}
