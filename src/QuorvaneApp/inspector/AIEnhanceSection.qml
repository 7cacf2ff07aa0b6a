import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Asking the AI provider to catalogue this item. The running state and the error shown are
// this item's; a run under way anywhere keeps the button disabled.
Column {
    id: root

    required property string itemId
    required property InspectorDetails inspector
    readonly property inspectorItem details: inspector.details

    spacing: 6

    Row {
        visible: root.details.aiConfigured
        spacing: 8
        Button {
            FocusRing {}
            objectName: "enhanceButton"
            text: root.details.aiButtonTitle
            icon.name: ""
            font: Typography.caption()
            enabled: root.details.aiButtonEnabled
            onClicked: root.inspector.enhance(root.itemId)
        }
        BusyIndicator {
            objectName: "aiSpinner"
            visible: root.details.aiRunning
            running: visible
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "aiError"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.details.aiConfigured && root.details.aiError !== ""
        width: parent.width
        text: root.details.aiError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.compactCaption()
        color: Theme.destructive
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.details.aiConfigured
        width: parent.width
        text: qsTr("Enable AI in Settings for suggested titles, summaries, categories, and tags. Only text is sent \u2014 never the image.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }
}
