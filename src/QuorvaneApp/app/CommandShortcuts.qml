import QtQuick
import Quorvane.App

// The keyboard shortcuts of the app's menu commands, live whenever the app is active, as a
// menu bar's are.
Item {
    Instantiator {
        model: MenuCommands.shortcutEntries()
        delegate: Shortcut {
            required property string modelData
            readonly property var commandState: {
                MenuCommands.revision;
                return MenuCommands.state(modelData);
            }
            sequence: commandState.shortcut
            enabled: commandState.enabled === true
            context: Qt.ApplicationShortcut
            onActivated: MenuCommands.trigger(modelData)
        }
    }
}
