import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// AI cataloguing: on/off, provider, model and key, processing and the monthly limit. Every
// control saves its own field when the user changes it; loading saves nothing.
Item {
    id: root
    objectName: "aiSettingsTab"

    property alias settings: ai

    implicitHeight: form.implicitHeight + 16

    AISettingsModel {
        id: ai
        objectName: "aiSettingsModel"
    }

    Component.onCompleted: ai.loadOnce()
    onVisibleChanged: if (visible) ai.loadOnce()

    ColumnLayout {
        id: form
        x: 20
        y: 8
        width: parent.width - 40
        spacing: 14

        Item { implicitHeight: 4 }
        SettingsSection {
            SettingsSwitch {
                objectName: "enableAI"
                label: qsTr("Enable AI features")
                on: ai.aiEnabled
                onUserToggled: checked => ai.setAiEnabled(checked)
            }
            SettingsNote { text: ai.enableNote }
        }

        SettingsSection {
            header: qsTr("Provider")
            enabled: ai.aiEnabled
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Provider")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                Text {
                    text: ai.providerName
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textSecondary
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: qsTr("Model")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                TextField {
                    id: modelField
                    objectName: "modelField"
                    FocusRing {}
                    Layout.fillWidth: true
                    Accessible.name: qsTr("Model")
                    // The draft, not the stored value: a refused save leaves the typed model.
                    text: ai.modelDraft
                    font: Typography.body()
                    onTextEdited: ai.modelDraft = text
                    onAccepted: ai.submitModel(text)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: keyField
                    objectName: "keyField"
                    FocusRing {}
                    Layout.fillWidth: true
                    enabled: !ai.key.pending
                    echoMode: TextInput.Password
                    placeholderText: ai.key.fieldTitle
                    text: ai.key.draft
                    font: Typography.body()
                    onTextEdited: ai.key.draft = text
                    onAccepted: ai.key.pressButton()
                }
                // Qt 6.4 says no name for a password field: this names it, and keeps the key
                // off the accessibility bus.
                SecretFieldName {
                    field: keyField
                    name: ai.key.fieldTitle
                }
                Button {
                    objectName: "keyButton"
                    FocusRing {}
                    text: ai.key.buttonTitle
                    enabled: !ai.key.pending
                    onClicked: ai.key.pressButton()
                }
            }
            Text {
                objectName: "keyMessage"
                Layout.fillWidth: true
                visible: ai.key.message.length > 0
                text: ai.key.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.compactCaption()
                color: Theme.destructive
            }
            SettingsNote { text: ai.key.note }
        }

        SettingsSection {
            header: qsTr("Processing")
            enabled: ai.aiEnabled
            SettingsSwitch {
                objectName: "processAutomatically"
                label: qsTr("Process new screenshots automatically")
                on: ai.processAutomatically
                onUserToggled: checked => ai.setProcessAutomatically(checked)
            }
            SettingsSwitch {
                objectName: "confirmBeforeSending"
                label: qsTr("Confirm before sending text")
                on: ai.confirmBeforeSending
                onUserToggled: checked => ai.setConfirmBeforeSending(checked)
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: ai.limitText
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                SpinBox {
                    objectName: "monthlyLimit"
                    FocusRing {}
                    Accessible.name: ai.limitText
                    // A screen reader reads the range by these names.
                    readonly property int minimumValue: from
                    readonly property int maximumValue: to
                    editable: true
                    from: ai.stepperMinimum
                    to: ai.stepperMaximum
                    stepSize: ai.limitStep
                    value: ai.monthlyLimit
                    onValueModified: {
                        ai.setMonthlyLimit(value)
                        value = Qt.binding(() => ai.monthlyLimit)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Used this month")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "usage"
                    text: ai.usageText
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textSecondary
                }
            }
        }
    }
}
