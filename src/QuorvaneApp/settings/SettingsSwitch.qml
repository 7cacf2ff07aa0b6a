import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI

// A labelled switch that shows `on` and reports only the user's changes (`userToggled`); a
// value set from code never writes anything back.
RowLayout {
    id: root

    property string label
    property bool on
    signal userToggled(bool checked)

    Layout.fillWidth: true

    Text {
        Layout.fillWidth: true
        text: root.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body()
        color: root.enabled ? Theme.textPrimary : Theme.textSecondary
    }
    Switch {
        id: control
        objectName: "switch"
        FocusRing {}
        checked: root.on
        Accessible.name: root.label
        onToggled: {
            root.userToggled(checked)
            // A click breaks the binding; show the model's value again (it may have refused).
            checked = Qt.binding(() => root.on)
        }
    }
}
