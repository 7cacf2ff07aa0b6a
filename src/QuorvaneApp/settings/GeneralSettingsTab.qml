import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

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
                label: qsTr("Launch at login")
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
                label: qsTr("Show tray icon")
                enabled: AppPreferences !== null
                on: AppPreferences ? AppPreferences.showMenuBarIcon : true
                onUserToggled: checked => {
                    if (AppPreferences)
                        AppPreferences.showMenuBarIcon = checked
                }
            }
            SettingsNote {
                text: qsTr("The tray icon shows your latest screenshots and lets you pause watching without opening the app.")
            }
        }

        // The desktop's consent to record the screen (Wayland), kept so that it asks once.
        SettingsSection {
            objectName: "recordingConsent"
            header: qsTr("Screen recording")
            visible: general.recordingAsksConsent
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: general.recordingConsentKept
                          ? qsTr("The desktop's permission to record the screen is kept.")
                          : qsTr("The desktop asks for permission at the next recording.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                Button {
                    objectName: "forgetRecordingConsent"
                    text: qsTr("Forget Permission")
                    enabled: general.recordingConsentKept
                    onClicked: general.forgetRecordingConsent()
                }
            }
            SettingsNote {
                text: qsTr("Forgetting it makes the desktop ask again which screen or window may be recorded.")
            }
        }

        // Watched folders that were moved, renamed or deleted: not watched until chosen again.
        SettingsSection {
            objectName: "missingFolders"
            header: qsTr("Missing folders")
            visible: missingRepeater.count > 0
            Repeater {
                id: missingRepeater
                model: general.missingFolders
                RowLayout {
                    id: missingRow
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    SymbolIcon {
                        symbol: "exclamationmark.triangle"
                        size: 12
                        color: Theme.destructive
                    }
                    Text {
                        Layout.fillWidth: true
                        text: missingRow.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: Typography.body()
                        color: Theme.textPrimary
                    }
                    Button {
                        FocusRing {}
                        text: qsTr("Choose Again\u2026")
                        onClicked: general.chooseMissingFolderAgain(missingRow.index) // qmllint disable unqualified
                    }
                }
            }
            SettingsNote {
                text: qsTr("These folders were moved, renamed or deleted, so they are not watched. Choose where each one is now.")
            }
        }
    }
}
