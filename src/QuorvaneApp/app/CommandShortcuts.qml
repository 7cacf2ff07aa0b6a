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
                // Read in the expression: a bare statement is compiled away and the binding
                // would never see a new revision.
                return MenuCommands.revision >= 0 ? MenuCommands.state(modelData) : ({})
            }
            sequence: commandState.shortcut
            enabled: commandState.enabled === true
            context: Qt.ApplicationShortcut
            onActivated: MenuCommands.trigger(modelData)
        }
    }
}
