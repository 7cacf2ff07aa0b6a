import QtQuick
import Quorvane.UI
import QtQuick.Controls

// Base of the design system's buttons: shrinks to 82 % and fades to 55 % while pressed.
// `help` becomes the tooltip and the accessible name. An unavailable button is dimmed and
// ignores presses but still shows its tooltip, which says why. Tab reaches it, Space and
// Return press it, and a ring marks it while it has the keyboard focus.
Item {
    id: root

    signal clicked()
    property alias pressed: area.pressed
    property string help: ""
    property bool available: true
    // Corner radius of the drawn shape, for the focus ring; a capsule by default.
    property real focusRadius: Math.min(width, height) / 2
    property color focusRingColor: Theme.accent

    scale: area.pressed ? 0.82 : 1
    opacity: !available ? 0.35 : (area.pressed ? 0.55 : 1)
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    activeFocusOnTab: available
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (root.available && !event.isAutoRepeat)
            root.clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.focusable: available
    Accessible.focused: activeFocus
    Accessible.onPressAction: if (root.available) root.clicked()

    ToolTip.visible: help !== "" && area.containsMouse
    ToolTip.text: help
    ToolTip.delay: 700

    FocusRing {
        controlRadius: root.focusRadius
        border.color: root.focusRingColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: root.help !== ""
        onPressed: mouse => mouse.accepted = root.available
        onClicked: if (root.available) root.clicked()
    }
}
