import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// What to record (the whole screen, one window or a part of a screen), system audio, and Start.
// Always dark: the menu colours, whatever the app's appearance.
Rectangle {
    id: root

    required property RecorderOptionsModel options

    implicitWidth: 380
    implicitHeight: column.implicitHeight + 20 + 12 + 20
    gradient: Gradient {
        GradientStop { position: 0; color: MenuTheme.surfaceTop }
        GradientStop { position: 1; color: MenuTheme.surfaceBottom }
    }

    // Return starts when the choices are complete.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: if (root.options.readyToStart) root.options.start()
    }

    ColumnLayout {
        id: column
        x: 20
        y: 32
        width: parent.width - 40
        spacing: 14

        RecorderOptionsHeader {
            options: root.options
        }

        RecorderUnavailableNote {
            Layout.fillWidth: true
            options: root.options
        }

        RecorderPermissionNote {
            Layout.fillWidth: true
            options: root.options
        }

        RowLayout {
            objectName: "loading"
            visible: root.options.available && !root.options.needsPermission && root.options.loadState === RecorderOptionsModel.Loading
            spacing: 8
            BusyIndicator {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                running: parent.visible
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("Finding screens and windows\u2026")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
            }
        }

        Text {
            objectName: "loadFailed"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.options.available && !root.options.needsPermission && root.options.loadState === RecorderOptionsModel.Failed
            Layout.fillWidth: true
            text: qsTr("Couldn't list screens and windows. Close this window and try again.")
            textFormat: Text.PlainText
            font: Typography.body()
            color: MenuTheme.muted
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            id: rows
            objectName: "optionRows"
            visible: root.options.available && !root.options.needsPermission && root.options.loadState === RecorderOptionsModel.Loaded
            Layout.fillWidth: true
            spacing: 14

            RecorderModeSwitch {
                Layout.fillWidth: true
                options: root.options
            }

            // Screen picker, for two or more screens
            RowLayout {
                visible: root.options.mode !== RecorderOptionsModel.SingleWindow && root.options.showsScreenPicker
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("Screen")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: MenuTheme.primary
                }
                RecorderPicker {
                    objectName: "screenPicker"
                    Accessible.name: qsTr("Screen")
                    Layout.fillWidth: true
                    model: root.options.displayNames
                    currentIndex: root.options.displayIndex
                    onActivated: index => root.options.displayIndex = index
                }
            }

            RecorderRegionRow {
                Layout.fillWidth: true
                options: root.options
            }

            // Window picker
            ColumnLayout {
                visible: root.options.mode === RecorderOptionsModel.SingleWindow && root.options.hasRecordableWindows && !root.options.windowsChosenByDesktop
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("Choose the window to record")
                    textFormat: Text.PlainText
                    font: Typography.tracked(Typography.eyebrow(), 1.2, true)
                    color: MenuTheme.muted
                }
                RecorderPicker {
                    objectName: "windowPicker"
                    Accessible.name: qsTr("Choose the window to record")
                    Layout.fillWidth: true
                    model: root.options.windowNames
                    currentIndex: root.options.windowIndex
                    onActivated: index => root.options.windowIndex = index
                }
            }
            Text {
                objectName: "noWindows"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.options.mode === RecorderOptionsModel.SingleWindow && !root.options.hasRecordableWindows && !root.options.windowsChosenByDesktop
                Layout.fillWidth: true
                text: qsTr("No recordable windows found. Open a window and reopen this panel.")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "windowChosenByDesktop"
                visible: root.options.mode === RecorderOptionsModel.SingleWindow && root.options.windowsChosenByDesktop
                Layout.fillWidth: true
                text: qsTr("The desktop asks which window to record when you start.")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }

            RecorderAudioRow {
                Layout.fillWidth: true
                options: root.options
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: qsTr("System audio is what this computer plays (calls, videos, music).")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                RecorderStartButton {
                    options: root.options
                }
            }
        }
    }
}
