import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The expanded panel card's details: summary, category and tags, capture facts, the recognised
// text and the Markdown state, with their actions.
Column {
    id: root

    property PanelCardModel model
    property var durationText: null

    readonly property var d: model ? model.details : ({})
    readonly property var textSection: d.textSection || ({})
    readonly property var markdownSection: d.markdownSection || ({})
    readonly property real innerWidth: width - leftPadding - rightPadding

    leftPadding: 10
    rightPadding: 10
    bottomPadding: 10
    spacing: 10

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 160 } }

    Text {
        objectName: "summary"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.d.hasSummary === true
        width: root.innerWidth
        text: root.d.summary || ""
        textFormat: Text.PlainText
        font: Typography.compactBody()
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    Flow {
        objectName: "chips"
        visible: root.d.hasCategory === true || (root.d.tags || []).length > 0
        width: root.innerWidth
        spacing: 4
        CategoryChip {
            visible: root.d.hasCategory === true
            name: root.d.categoryName || ""
        }
        Repeater {
            model: root.d.tags || []
            TagChip {
                required property string modelData
                name: modelData
            }
        }
    }

    Flow {
        objectName: "facts"
        visible: root.d.loaded === true
        width: root.innerWidth
        spacing: 14
        PanelCardFact { label: qsTr("Captured"); value: root.d.captured || "" }
        PanelCardFact { label: qsTr("Size"); value: root.d.size || "" }
        PanelCardFact { label: qsTr("Pixels"); value: root.d.pixels || "" }
        PanelCardFact {
            objectName: "durationFact"
            visible: root.durationText !== null
            label: qsTr("Duration")
            value: root.durationText !== null ? root.durationText : ""
        }
    }

    Rectangle {
        width: root.innerWidth
        height: 1
        color: Theme.separator
    }

    // Recognised text.
    Column {
        objectName: "textSection"
        width: root.innerWidth
        spacing: 5
        Item {
            width: parent.width
            height: textCopy.visible ? Math.max(textLabel.height, textCopy.height) : textLabel.height
            EyebrowText {
                id: textLabel
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Text")
            }
            PanelTextButton {
                id: textCopy
                objectName: "copyText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.textSection.showsText === true
                text: PanelCardTexts.copyLabel(root.model ? root.model.copiedText : false)
                color: Theme.accent
                onClicked: root.model.copyText()
            }
        }
        Text {
            objectName: "textStatus"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.textSection.showsText !== true
            width: parent.width
            text: root.textSection.statusLine || ""
            textFormat: Text.PlainText
            font: Typography.compactCaption()
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        Rectangle {
            visible: root.textSection.showsText === true
            width: parent.width
            height: Math.min(104, ocrText.implicitHeight + 14)
            radius: 8
            color: Theme.surfaceSecondary
            ScrollView {
                anchors.fill: parent
                clip: true
                ScrollBar.vertical.policy: ocrText.implicitHeight + 14 > 104 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                TextEdit {
                    id: ocrText
                    objectName: "ocrText"
                    Accessible.role: Accessible.EditableText
                    Accessible.name: textLabel.text
                    Accessible.readOnly: true
                    Accessible.multiLine: true
                    x: 7
                    y: 7
                    width: root.innerWidth - 14
                    text: root.textSection.text || ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Typography.compactCaption()
                    color: Theme.textPrimary
                    selectionColor: Theme.selectionFill
                    selectedTextColor: Theme.textPrimary
                }
            }
        }
    }

    // Markdown.
    Column {
        objectName: "markdownSection"
        width: root.innerWidth
        spacing: 5
        Item {
            width: parent.width
            height: Math.max(markdownLabel.height, markdownButtons.visible ? markdownButtons.height : 0)
            EyebrowText {
                id: markdownLabel
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Markdown")
            }
            Row {
                id: markdownButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.markdownSection.copyAndExport === true
                spacing: 10
                PanelTextButton {
                    objectName: "copyMarkdown"
                    text: PanelCardTexts.copyLabel(root.model ? root.model.copiedMarkdown : false)
                    color: Theme.accent
                    onClicked: root.model.copyMarkdown()
                }
                PanelTextButton {
                    objectName: "exportMarkdown"
                    text: qsTr("Export…")
                    color: Theme.textSecondary
                    onClicked: root.model.exportMarkdown()
                }
            }
        }
        Text {
            objectName: "markdownStatus"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.markdownSection.generate !== true
            width: parent.width
            text: root.markdownSection.statusLine || ""
            textFormat: Text.PlainText
            font: Typography.compactCaption()
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "generateMarkdown"
            visible: root.markdownSection.generate === true
            text: qsTr("Generate Markdown")
            font: Typography.compactCaption()
            onClicked: root.model.generateMarkdown()
        }
    }
}
