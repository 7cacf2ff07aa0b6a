import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The text recognised on the device: where recognition stands, the text with its confidence
// and language, Copy Text and Reprocess.
Column {
    id: root

    required property string itemId
    required property InspectorDetails inspector
    readonly property inspectorItem details: inspector.details
    readonly property string content: details.ocrContent
    property bool copied: false

    spacing: 8

    // "Copied" lasts 1.5 s from the first press that copied something.
    Timer {
        id: copiedReset
        interval: 1500
        onTriggered: root.copied = false
    }

    // A layout rather than widths bound to implicit widths: hidden links take no room.
    RowLayout {
        width: parent.width
        spacing: 10
        EyebrowText {
            id: heading
            text: qsTr("Extracted text")
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 1
        }
        Text {
            id: copyButton
            objectName: "copyText"
            visible: root.details.hasOcrResult
            Layout.alignment: Qt.AlignVCenter
            text: root.copied ? qsTr("Copied") : qsTr("Copy Text")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.accent
            KeyControl {
                name: copyButton.text
                onActivated: copyArea.clicked(null)
            }
            MouseArea {
                id: copyArea
                anchors.fill: parent
                onClicked: {
                    if (root.inspector.copyText(root.itemId)) {
                        root.copied = true
                        if (!copiedReset.running)
                            copiedReset.start()
                    }
                }
            }
        }
        Text {
            id: reprocessButton
            objectName: "reprocess"
            visible: root.details.offersReprocess
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Reprocess")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.textSecondary
            ToolTip.visible: reprocessArea.containsMouse
            ToolTip.text: qsTr("Run text recognition again")
            MouseArea {
                id: reprocessArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.inspector.reprocess(root.itemId)
            }
            KeyControl {
                name: reprocessButton.text
                description: qsTr("Run text recognition again")
                onActivated: root.inspector.reprocess(root.itemId)
            }
        }
    }

    Row {
        visible: root.content === "reading"
        spacing: 6
        BusyIndicator { width: 18; height: 18; running: parent.visible }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.verticalCenter: parent.verticalCenter
            text: root.details.ocrMessage
            textFormat: Text.PlainText
            font: Typography.callout()
            color: Theme.textSecondary
        }
    }

    Text {
        objectName: "ocrMessage"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.content !== "text" && root.content !== "reading"
        width: parent.width
        text: root.details.ocrMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.callout()
        color: Theme.textSecondary
    }

    Button {
        FocusRing {}
        visible: root.content === "failed"
        text: qsTr("Try Again")
        font: Typography.caption()
        onClicked: root.inspector.reprocess(root.itemId)
    }

    Rectangle {
        objectName: "ocrTextBox"
        visible: root.content === "text"
        width: parent.width
        height: Math.min(220, ocrText.implicitHeight + 16)
        radius: 8
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
        Flickable {
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            contentWidth: width
            contentHeight: ocrText.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            TextEdit {
                id: ocrText
                objectName: "ocrText"
                Accessible.role: Accessible.EditableText
                Accessible.name: heading.text
                Accessible.readOnly: true
                Accessible.multiLine: true
                x: 8
                y: 8
                width: parent.width - 16
                text: root.details.ocrText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Typography.callout()
                color: Theme.textPrimary
            }
        }
    }

    Text {
        objectName: "ocrFooter"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.content === "text" && root.details.hasOcrResult
        text: root.details.ocrFooter
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }
}
