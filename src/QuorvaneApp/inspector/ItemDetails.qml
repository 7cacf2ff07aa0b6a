import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The details of one item; the inspector makes a new one for every item id.
ScrollView {
    id: root
    objectName: "details"

    required property string itemId
    required property InspectorDetails inspector
    required property TextDrafts noteDrafts
    required property TextDrafts tagDrafts
    readonly property inspectorItem details: inspector.details

    clip: true
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    // A control reached with Tab below or above the fold scrolls into view.
    function reveal(item) {
        const flick = root.contentItem
        let at = item
        while (at && at !== stack)
            at = at.parent
        if (!at || !flick)
            return
        const area = item.mapToItem(stack, 0, 0, item.width, item.height)
        const top = stack.y + area.y - 12
        const bottom = stack.y + area.y + area.height + 12
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = bottom - flick.height
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.reveal(root.Window.window.activeFocusItem) } // qmllint disable type
    }

    Column {
        id: stack
        x: Theme.metrics.padding
        y: Theme.metrics.padding
        width: root.availableWidth - 2 * Theme.metrics.padding
        spacing: 18

        // Preview: the thumbnail, dragged out as the item's file.
        Item {
            id: preview
            objectName: "preview"
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("Preview")
            Accessible.description: qsTr("Drag to copy into another app")
            width: parent.width
            height: image.status === Image.Ready && image.implicitWidth > 0
                    ? Math.max(120, Math.min(220, width * image.implicitHeight / image.implicitWidth))
                    : 120
            Rectangle {
                anchors.fill: parent
                radius: Theme.metrics.cornerRadius
                color: Theme.card
            }
            Image {
                id: image
                anchors.fill: parent
                anchors.margins: 1
                source: root.details.thumbnailSource
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                visible: status === Image.Ready
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.metrics.cornerRadius
                color: "transparent"
                border.width: 1
                border.color: Theme.separator
            }
            ToolTip.visible: previewHover.hovered
            ToolTip.text: qsTr("Drag to copy into another app")
            ToolTip.delay: 700
            HoverHandler { id: previewHover }
            Drag.dragType: Drag.Automatic
            Drag.supportedActions: Qt.CopyAction
            Drag.active: previewDrag.active
            Drag.mimeData: previewDrag.active ? root.inspector.dragData(root.itemId) : ({})
            DragHandler { id: previewDrag; target: null }
        }

        // Title and summary.
        Column {
            width: parent.width
            spacing: 10
            Row {
                width: parent.width
                spacing: 6
                TextEdit {
                    objectName: "title"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    width: parent.width - (badge.visible ? badge.width + 6 : 0)
                    text: root.details.title
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Typography.title()
                    color: Theme.textPrimary
                }
                ProvenanceBadge { id: badge; cloud: root.details.titleIsCloud }
            }
            Rectangle {
                objectName: "summaryBox"
                visible: root.details.hasSummary
                width: parent.width
                height: summaryColumn.implicitHeight + 26
                radius: Theme.metrics.cornerRadius
                color: Theme.sageTint
                Column {
                    id: summaryColumn
                    x: 13
                    y: 13
                    width: parent.width - 26
                    spacing: 7
                    Row {
                        spacing: 5
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "sparkles"
                            size: 10
                            color: Theme.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: root.details.summaryLabel
                            textFormat: Text.PlainText
                            font: Typography.tracked(Typography.eyebrow(), 1.4, true)
                            color: Theme.accent
                        }
                    }
                    TextEdit {
                        width: parent.width
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.description: root.details.summaryLabel
                        text: root.details.summary
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Typography.displayNumber(16)
                        color: Theme.textPrimary
                    }
                }
            }
        }

        // The four quick actions.
        Row {
            id: actions
            width: parent.width
            spacing: 6
            readonly property real buttonWidth: (width - 3 * spacing) / 4
            ActionButton {
                width: actions.buttonWidth
                title: root.details.archiveTitle
                symbol: "archivebox"
                key: root.details.archiveKey
                onClicked: root.inspector.toggleArchive(root.itemId)
            }
            ActionButton {
                width: actions.buttonWidth
                title: root.details.favoriteTitle
                symbol: "heart"
                key: CommandKeys.text("toggleFavorite")
                onClicked: root.inspector.toggleFavorite(root.itemId)
            }
            ActionButton {
                width: actions.buttonWidth
                title: qsTr("Copy")
                symbol: "doc.on.doc"
                key: CommandKeys.text("copyImage")
                onClicked: root.inspector.copyImage(root.itemId)
            }
            ActionButton {
                width: actions.buttonWidth
                title: qsTr("Delete")
                symbol: "trash"
                key: CommandKeys.text("moveToRecentlyDeleted")
                onClicked: root.inspector.deleteItem(root.itemId)
            }
        }

        AIEnhanceSection {
            width: parent.width
            itemId: root.itemId
            inspector: root.inspector
        }

        OrganizationSection {
            width: parent.width
            itemId: root.itemId
            inspector: root.inspector
            noteDrafts: root.noteDrafts
            tagDrafts: root.tagDrafts
        }

        // File facts.
        Rectangle {
            objectName: "facts"
            width: parent.width
            height: factsColumn.implicitHeight + 26
            radius: Theme.metrics.cornerRadius
            color: Theme.card
            border.width: 1
            border.color: Theme.withOpacity(Theme.separator, 0.7)
            Column {
                id: factsColumn
                x: 13
                y: 13
                width: parent.width - 26
                spacing: 12
                Repeater {
                    model: root.details.facts
                    delegate: InspectorRow {
                        width: factsColumn.width // qmllint disable unqualified
                        label: modelData.label // qmllint disable unqualified
                        value: modelData.value // qmllint disable unqualified
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        ExtractedTextSection {
            width: parent.width
            itemId: root.itemId
            inspector: root.inspector
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        MarkdownSection {
            width: parent.width
            itemId: root.itemId
            inspector: root.inspector
        }

        Item { width: 1; height: Theme.metrics.padding }
    }
}
