import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// Storage & Cleanup: four figures, one recommendation, near-duplicate groups, captures that
// look accidental, and the permanent emptying of Recently Deleted behind a confirmation.
Item {
    id: root
    objectName: "storageView"

    property alias storage: cleanup

    StorageModel {
        id: cleanup
        objectName: "storageModel"
    }

    BusyIndicator {
        objectName: "storageSpinner"
        visible: !cleanup.hasReport
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: cleanup.hasReport
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.metrics.paddingLoose
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: Theme.metrics.paddingLoose
            y: Theme.metrics.paddingLoose
            width: flick.width - 2 * Theme.metrics.paddingLoose
            spacing: 22

            // Statistics row.
            Row {
                id: stats
                objectName: "statsRow"
                width: parent.width
                spacing: 12
                Repeater {
                    model: cleanup.stats
                    Rectangle {
                        id: statCard
                        required property var modelData
                        width: (stats.width - 3 * stats.spacing) / 4 // qmllint disable unqualified
                        height: statColumn.implicitHeight + 24
                        radius: Theme.metrics.cornerRadius
                        color: Theme.card
                        border.width: 1
                        border.color: Theme.separator
                        Column {
                            id: statColumn
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 4
                            Row {
                                width: parent.width
                                spacing: 5
                                SymbolIcon {
                                    id: statSymbol
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: statCard.modelData.symbol
                                    size: 11
                                    color: Theme.accentSoft
                                }
                                EyebrowText {
                                    objectName: "statLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - statSymbol.width - parent.spacing
                                    text: statCard.modelData.title
                                    elide: Text.ElideRight
                                }
                            }
                            Text {
                                width: parent.width
                                text: statCard.modelData.value
                                textFormat: Text.PlainText
                                font: Typography.title()
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: statCard.modelData.detail
                                textFormat: Text.PlainText
                                font: Typography.compactCaption()
                                color: Theme.textSecondary
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            // Recommendation.
            Rectangle {
                objectName: "recommendation"
                visible: cleanup.showRecommendation
                width: parent.width
                height: recommendationRow.implicitHeight + 24
                radius: Theme.metrics.cornerRadius
                color: Theme.withOpacity(Theme.accent, 0.08)
                RowLayout {
                    id: recommendationRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    SymbolIcon {
                        symbol: "sparkles"
                        size: 12
                        color: Theme.accent
                    }
                    Text {
                        objectName: "recommendationText"
                        Layout.fillWidth: true
                        text: cleanup.recommendationText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typography.body()
                        color: Theme.textPrimary
                    }
                    Button {
                        objectName: "emptyTrashButton"
                        visible: cleanup.showEmptyTrash
                        text: qsTr("Empty Recently Deleted\u2026")
                        onClicked: {
                            cleanup.beginEmptyTrash()
                            confirm.open()
                        }
                    }
                }
            }

            // Texts still being read: those captures are left out of the proposals for now.
            RowLayout {
                objectName: "pendingNote"
                visible: cleanup.showPending
                width: parent.width
                spacing: 8
                SymbolIcon {
                    symbol: "clock"
                    size: 12
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "pendingText"
                    Layout.fillWidth: true
                    text: cleanup.pendingText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                }
            }

            // Similar screenshots.
            Column {
                objectName: "duplicatesSection"
                visible: cleanup.showDuplicates
                width: parent.width
                spacing: 10
                EyebrowText { text: qsTr("Similar screenshots") }
                Text {
                    width: parent.width
                    text: qsTr("Each group looks like the same capture. Keep the newest (first) and move the rest to Recently Deleted — recoverable for 30 days.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                }
                Repeater {
                    model: cleanup.duplicateGroups
                    StorageCard {
                        id: group
                        required property var modelData
                        required property int index
                        width: parent.width
                        // Rows that wrap, so no tile is cut at the card's edge.
                        Flow {
                            objectName: "groupTiles"
                            width: parent.width
                            spacing: 10
                                Repeater {
                                    model: group.modelData.items
                                    Column {
                                        id: member
                                        required property var modelData
                                        spacing: 4
                                        StorageThumb {
                                            itemId: member.modelData.id
                                            relPath: member.modelData.relPath
                                            help: member.modelData.help
                                        }
                                        Text {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            text: member.modelData.label
                                            textFormat: Text.PlainText
                                            font: Typography.compactCaption()
                                            color: member.modelData.keep ? Theme.accent : Theme.textSecondary
                                        }
                                    }
                                }
                        }
                        Button {
                            objectName: "moveGroup"
                            text: group.modelData.moveText
                            onClicked: cleanup.moveGroupDuplicates(group.index) // qmllint disable unqualified
                        }
                    }
                }
            }

            // Possibly accidental.
            StorageCard {
                objectName: "tinySection"
                visible: cleanup.showTiny
                width: parent.width
                EyebrowText { text: qsTr("Possibly accidental") }
                Text {
                    width: parent.width
                    text: qsTr("Very small captures — often misfired Print Screen drags. Review before removing.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                }
                Flow {
                    objectName: "tinyTiles"
                    width: parent.width
                    spacing: 10
                        Repeater {
                            model: cleanup.tinyItems
                            Column {
                                id: tiny
                                required property var modelData
                                spacing: 4
                                StorageThumb {
                                    itemId: tiny.modelData.id
                                    relPath: tiny.modelData.relPath
                                    help: tiny.modelData.help
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tiny.modelData.label
                                    textFormat: Text.PlainText
                                    font: Typography.compactCaption()
                                    color: Theme.textSecondary
                                }
                            }
                        }
                }
                Button {
                    objectName: "moveTiny"
                    text: cleanup.tinyMoveText
                    onClicked: cleanup.moveAllTiny()
                }
            }

            // Tidy state.
            EmptyStateView {
                objectName: "tidyState"
                visible: cleanup.showTidy
                width: parent.width
                height: Math.max(240, implicitHeight)
                headline: qsTr("A tidy library.")
                message: qsTr("No duplicates, no accidental captures, nothing waiting in Recently Deleted. There's nothing to clean up.")
                systemImage: "checkmark.seal"
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "confirmEmptyTrash"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: cleanup.confirmTitle
        padding: 20
        topPadding: 12
        Label {
            objectName: "confirmEmptyTrashText"
            // Its own width, so the dialog's size follows from its content.
            width: Math.min(420, root.width - 88)
            text: qsTr("This removes the images, text, and metadata for good. It can't be undone.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            objectName: "confirmEmptyTrashButtons"
            padding: 12
            leftPadding: 20
            rightPadding: 20
            bottomPadding: 16
            Button {
                objectName: "cancelEmptyTrash"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                onClicked: { cleanup.cancelEmptyTrash(); confirm.close() }
            }
            Button {
                objectName: "deletePermanently"
                text: qsTr("Delete Permanently")
                palette.buttonText: Theme.destructive
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: { cleanup.confirmEmptyTrash(); confirm.close() }
            }
        }
    }
}
