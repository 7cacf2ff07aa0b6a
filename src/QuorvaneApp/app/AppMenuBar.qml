import QtQuick
import QtQuick.Controls
import Quorvane.App

// The product menu with the platform's Settings and Quit, then the app's own menus.
MenuBar {
    Menu {
        title: "Quorvane"
        MenuItem {
            objectName: "command-settings"
            text: "Settings\u2026"
            hoverEnabled: true
            ToolTip.visible: hovered && !enabled
            ToolTip.text: BuiltViews.unavailableHint
            action: Action {
                enabled: BuiltViews.settings && WindowShell !== null
                shortcut: "Ctrl+,"
                onTriggered: WindowShell.openSettings()
            }
        }
        MenuSeparator {}
        Action {
            objectName: "command-quit"
            text: "Quit"
            shortcut: StandardKey.Quit
            onTriggered: Qt.quit()
        }
    }
    CommandMenu { menuName: "Screenshot" }
    CommandMenu { menuName: "Library" }
    CommandMenu { menuName: "Window Layout" }
    CommandMenu { menuName: "View" }
}
