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
            // Comes with the Settings window.
            enabled: BuiltViews.settings
            hoverEnabled: true
            ToolTip.visible: hovered && !enabled
            ToolTip.text: BuiltViews.unavailableHint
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
