import QtQuick
import Quorvane.UI

// What a button has for the keyboard and for screen readers, given to a clickable shape of the
// views (a text link, a tile, a chip's remove mark): placed inside it, it makes the shape a Tab
// stop, presses it on Space and Return, rings it while focused and names it as a button.
Item {
    id: root

    signal activated()
    property string name
    property string description
    property int role: Accessible.Button
    property bool checkable: false
    property bool checked: false
    property real controlRadius: 4
    // On the dark menu surfaces the ring takes the menu's text colour.
    property color ringColor: Theme.accent

    anchors.fill: parent
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.activated()
    }

    Accessible.role: role
    Accessible.name: name
    Accessible.description: description
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: root.activated()

    FocusRing {
        controlRadius: root.controlRadius
        border.color: root.ringColor
    }
}
