import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Launch at login and the tray icon.
Item {
    id: root
    objectName: "generalSettingsTab"

    implicitHeight: form.implicitHeight + 16

    GeneralSettingsModel {
        id: general
        objectName: "generalSettingsModel"
    }

    ColumnLayout {
        id: form
        x: 20
        y: 8
        width: parent.width - 40
        spacing: 14

        Item { implicitHeight: 4 }
        SettingsSection {
            SettingsSwitch {
                objectName: "launchAtLogin"
                label: "Launch at login"
                on: general.launchAtLogin
                onUserToggled: checked => general.setLaunchAtLogin(checked)
            }
            Text {
                objectName: "loginError"
                Layout.fillWidth: true
                visible: general.loginError.length > 0
                text: general.loginError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.compactCaption()
                color: Theme.destructive
            }
            SettingsSwitch {
                objectName: "showMenuBarIcon"
                label: "Show menu bar icon"
                enabled: AppPreferences !== null
                on: AppPreferences ? AppPreferences.showMenuBarIcon : true
                onUserToggled: checked => {
                    if (AppPreferences)
                        AppPreferences.showMenuBarIcon = checked
                }
            }
            SettingsNote {
                text: "The menu bar icon shows your latest screenshots and lets you pause watching without opening the app."
            }
        }
    }
}
