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

    component ModeSegment: Rectangle {
        id: segment
        required property int value
        required property RecorderOptionsModel options
        readonly property bool current: options.mode === value
        objectName: "mode" + value
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        radius: 8
        color: current ? MenuTheme.primary : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }
        Text {
            anchors.centerIn: parent
            text: segment.options.modeTitles[segment.value]
            textFormat: Text.PlainText
            font: Typography.caption()
            color: segment.current ? Theme.ink : MenuTheme.muted
        }
        MouseArea {
            anchors.fill: parent
            onClicked: segment.options.mode = segment.value
        }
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

        // Header
        RowLayout {
            spacing: 9
            VornMark {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                color: MenuTheme.primary
                Accessible.ignored: true
            }
            ColumnLayout {
                spacing: 1
                Text {
                    text: qsTr("Record Screen")
                    textFormat: Text.PlainText
                    font: Typography.wordmark(15)
                    color: MenuTheme.primary
                }
                Text {
                    text: root.options.tagline
                    textFormat: Text.PlainText
                    font: Typography.compactCaption()
                    color: MenuTheme.muted
                }
            }
        }

        // Recording cannot work on this desktop: say why.
        ColumnLayout {
            objectName: "unavailable"
            visible: !root.options.available
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: qsTr("Screen recording isn't available here")
                textFormat: Text.PlainText
                font: Typography.body()
                color: MenuTheme.primary
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: root.options.unavailableText
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            objectName: "loading"
            visible: root.options.available && root.options.loadState === RecorderOptionsModel.Loading
            spacing: 8
            BusyIndicator {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                running: parent.visible
            }
            Text {
                text: qsTr("Finding screens and windows\u2026")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
            }
        }

        Text {
            objectName: "loadFailed"
            visible: root.options.available && root.options.loadState === RecorderOptionsModel.Failed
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
            visible: root.options.available && root.options.loadState === RecorderOptionsModel.Loaded
            Layout.fillWidth: true
            spacing: 14

            // Mode switch
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 28 + 6
                radius: 11
                color: Qt.rgba(1, 1, 1, 0.06)
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 3
                    spacing: 3
                    ModeSegment { value: RecorderOptionsModel.EntireScreen; options: root.options }
                    ModeSegment { value: RecorderOptionsModel.SingleWindow; options: root.options }
                    ModeSegment { value: RecorderOptionsModel.Portion; options: root.options }
                }
            }

            // Screen picker, for two or more screens
            RowLayout {
                visible: root.options.mode !== RecorderOptionsModel.SingleWindow && root.options.showsScreenPicker
                Layout.fillWidth: true
                spacing: 8
                Text {
                    text: qsTr("Screen")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: MenuTheme.primary
                }
                ComboBox {
                    id: screenBox
                    objectName: "screenPicker"
                    background: Rectangle {
                        implicitHeight: 30
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: 1
                        border.color: MenuTheme.hairline
                    }
                    contentItem: Text {
                        leftPadding: 10
                        rightPadding: 28
                        text: screenBox.displayText
                        textFormat: Text.PlainText
                        font: screenBox.font
                        color: MenuTheme.primary
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    Layout.fillWidth: true
                    model: root.options.displayNames
                    currentIndex: root.options.displayIndex
                    font: Typography.body()
                    onActivated: index => root.options.displayIndex = index
                }
            }

            // Area row
            RowLayout {
                visible: root.options.mode === RecorderOptionsModel.Portion
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    visible: root.options.hasRegion
                    symbol: "checkmark.circle.fill"
                    size: 12
                    color: MenuTheme.accent
                }
                Text {
                    objectName: "regionText"
                    text: root.options.regionText
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: root.options.hasRegion ? MenuTheme.primary : MenuTheme.muted
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "regionButton"
                    text: root.options.regionButtonText
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: MenuTheme.accent
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.options.chooseRegion()
                    }
                }
            }

            // Window picker
            ColumnLayout {
                visible: root.options.mode === RecorderOptionsModel.SingleWindow && root.options.hasRecordableWindows
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: qsTr("Choose the window to record")
                    textFormat: Text.PlainText
                    font: Typography.tracked(Typography.eyebrow(), 1.2, true)
                    color: MenuTheme.muted
                }
                ComboBox {
                    id: windowBox
                    objectName: "windowPicker"
                    background: Rectangle {
                        implicitHeight: 30
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: 1
                        border.color: MenuTheme.hairline
                    }
                    contentItem: Text {
                        leftPadding: 10
                        rightPadding: 28
                        text: windowBox.displayText
                        textFormat: Text.PlainText
                        font: windowBox.font
                        color: MenuTheme.primary
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    Layout.fillWidth: true
                    model: root.options.windowNames
                    currentIndex: root.options.windowIndex
                    font: Typography.body()
                    onActivated: index => root.options.windowIndex = index
                }
            }
            Text {
                objectName: "noWindows"
                visible: root.options.mode === RecorderOptionsModel.SingleWindow && !root.options.hasRecordableWindows
                Layout.fillWidth: true
                text: qsTr("No recordable windows found. Open a window and reopen this panel.")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }

            // System audio
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Record system audio")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: MenuTheme.primary
                }
                Switch {
                    id: audioSwitch
                    objectName: "systemAudio"
                    checked: root.options.systemAudio
                    indicator: Rectangle {
                        implicitWidth: 38
                        implicitHeight: 22
                        x: audioSwitch.leftPadding
                        y: (audioSwitch.height - height) / 2
                        radius: height / 2
                        color: audioSwitch.checked ? Theme.sage : Qt.rgba(1, 1, 1, 0.22)
                        Rectangle {
                            x: audioSwitch.checked ? parent.width - width - 2 : 2
                            y: 2
                            width: 18
                            height: 18
                            radius: 9
                            color: "white"
                            Behavior on x { NumberAnimation { duration: 120 } }
                        }
                    }
                    onToggled: root.options.systemAudio = checked
                }
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("System audio is what this computer plays (calls, videos, music).")
                textFormat: Text.PlainText
                font: Typography.caption()
                color: MenuTheme.muted
                wrapMode: Text.Wrap
            }

            // Start
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Item {
                    id: startButton
                    objectName: "startButton"
                    readonly property bool ready: root.options.readyToStart
                    Layout.preferredWidth: startRow.implicitWidth + 32
                    Layout.preferredHeight: 34
                    scale: startArea.pressed && ready ? 0.96 : 1
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Start Recording")
                    Accessible.description: root.options.startHelp
                    ToolTip.visible: startArea.containsMouse
                    ToolTip.text: root.options.startHelp
                    ToolTip.delay: 700
                    MouseArea {
                        id: startArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: if (startButton.ready) root.options.start()
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: MenuTheme.accent
                        opacity: startButton.ready ? 1 : 0.4
                    }
                    Row {
                        id: startRow
                        anchors.centerIn: parent
                        spacing: 7
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "record.circle"
                            size: 13
                            color: Theme.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Start Recording")
                            textFormat: Text.PlainText
                            font: Typography.caption()
                            color: Theme.ink
                        }
                    }
                }
            }
        }
    }
}
