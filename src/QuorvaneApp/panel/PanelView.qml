import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The docked window: header, inbox hero, search, filter chips with Select/Done, the list of
// cards (or its empty state), the bulk actions and the watch row, in one rounded column.
Rectangle {
    id: root
    objectName: "panelView"
    color: Theme.frameDeep

    PanelListModel {
        id: panelList
    }
    PanelHeader {
        id: header
    }

    FrameGradient {
        anchors.fill: parent
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        anchors.topMargin: 2

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: Theme.shadow.panelY
            radius: 20
            color: Theme.shadow.panelColor
        }
        Rectangle {
            id: surface
            anchors.fill: parent
            radius: 20
            color: Theme.background
            clip: true

            ColumnLayout {
                anchors.fill: parent
                anchors.bottomMargin: surface.radius / 2
                spacing: 0

                // Header: mark, name, inbox badge, then the five buttons.
                RowLayout {
                    objectName: "panelHeader"
                    Layout.fillWidth: true
                    Layout.leftMargin: 11
                    Layout.rightMargin: 11
                    Layout.topMargin: 12
                    Layout.bottomMargin: 8
                    spacing: 5

                    VornMark {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        Accessible.ignored: true
                    }
                    Text {
                        text: qsTr("Quorvane")
                        textFormat: Text.PlainText
                        font: Typography.wordmark(15)
                        color: Theme.textPrimary
                    }
                    Rectangle {
                        objectName: "inboxBadge"
                        Layout.preferredWidth: badgeText.implicitWidth + 14
                        Layout.preferredHeight: badgeText.implicitHeight + 5
                        radius: height / 2
                        color: Theme.forest
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: panelList.inboxCount
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.bold: true
                            color: Theme.paperIvory
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 4
                    }
                    PanelHeaderButton {
                        objectName: "recordButton"
                        symbol: header.recordSymbol
                        help: header.recordHelp
                        active: header.recording
                        onClicked: header.toggleRecording()
                    }
                    PanelHeaderButton {
                        objectName: "keepInFrontButton"
                        symbol: header.pinSymbol
                        help: header.pinHelp
                        active: header.keepInFront
                        onClicked: header.toggleKeepInFront()
                    }
                    PanelHeaderButton {
                        objectName: "dockLeftButton"
                        symbol: "rectangle.lefthalf.inset.filled"
                        help: header.dockLeftHelp
                        active: header.dockedLeft
                        onClicked: header.dockLeft()
                    }
                    PanelHeaderButton {
                        objectName: "dockRightButton"
                        symbol: "rectangle.righthalf.inset.filled"
                        help: header.dockRightHelp
                        active: header.dockedRight
                        onClicked: header.dockRight()
                    }
                    PanelHeaderButton {
                        objectName: "expandButton"
                        symbol: "arrow.up.left.and.arrow.down.right"
                        help: header.expandHelp
                        onClicked: header.expand()
                    }
                }

                // Hero card: what waits in the inbox, whatever the filter.
                Item {
                    objectName: "heroCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 10
                    Layout.preferredHeight: hero.implicitHeight + 26
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("New in inbox: %1").arg(panelList.inboxCount)

                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: Theme.shadow.cardY
                        radius: 16
                        color: Theme.shadow.cardColor
                    }
                    GradientSurface {
                        anchors.fill: parent
                        radius: 16
                    }
                    Column {
                        id: hero
                        x: 16
                        y: 13
                        width: parent.width - 32
                        spacing: 2
                        Text {
                            text: qsTr("New in inbox")
                            textFormat: Text.PlainText
                            font: Typography.tracked(Typography.eyebrow(), 1.4, true)
                            color: Theme.paperIvory
                            opacity: 0.82
                        }
                        Text {
                            objectName: "heroCount"
                            text: panelList.inboxCount
                            textFormat: Text.PlainText
                            font: Typography.displayNumber(38)
                            color: Theme.paperIvory
                        }
                        Text {
                            objectName: "heroCaption"
                            width: parent.width
                            text: panelList.heroCaption
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Typography.compactCaption()
                            color: Theme.paperIvory
                            opacity: 0.88
                        }
                    }
                }

                // Search, written straight into the shared search text.
                Rectangle {
                    objectName: "panelSearchField"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 8
                    Layout.preferredHeight: searchInput.implicitHeight + 12
                    radius: 8
                    color: Theme.surfaceSecondary

                    FocusRing {
                        shown: searchInput.activeFocus
                        controlRadius: parent.radius
                    }

                    SymbolIcon {
                        id: glass
                        x: 9
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "magnifyingglass"
                        size: 11
                        color: Theme.textSecondary
                    }
                    TextInput {
                        id: searchInput
                        objectName: "panelSearchInput"
                        anchors.left: glass.right
                        anchors.leftMargin: 6
                        anchors.right: parent.right
                        anchors.rightMargin: 9
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font: Typography.body()
                        color: Theme.textPrimary
                        selectByMouse: true
                        activeFocusOnTab: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: qsTr("Search screenshots")
                        Accessible.searchEdit: true
                        Accessible.focusable: true
                        Accessible.focused: activeFocus
                        Shortcut {
                            sequence: "Ctrl+F"
                            onActivated: searchInput.forceActiveFocus(Qt.ShortcutFocusReason)
                        }
                        text: AppModel ? AppModel.searchText : ""
                        onTextEdited: if (AppModel) AppModel.searchText = text
                        // Escape clears the search; an empty field passes the key on.
                        Keys.onEscapePressed: function(event) {
                            event.accepted = text.length > 0
                            if (event.accepted && AppModel)
                                AppModel.searchText = ""
                        }
                        Text {
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            visible: searchInput.text.length === 0
                            text: AppModel && AppModel.searchIndexRebuilding
                                  ? qsTr("Search is being rebuilt\u2026") : qsTr("Search screenshots")
                            textFormat: Text.PlainText
                            font: Typography.body()
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                }

                // Filter chips and Select / Done.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 10
                    spacing: 8

                    Rectangle {
                        objectName: "filterChips"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        radius: 12
                        color: Theme.surfaceSecondary

                        Row {
                            id: chips
                            anchors.fill: parent
                            anchors.margins: 3
                            spacing: 2
                            Repeater {
                                model: panelList.filterNames
                                delegate: Item {
                                    id: chip
                                    required property string modelData
                                    required property int index
                                    readonly property bool current: panelList.filter === index // qmllint disable unqualified
                                    objectName: "chip" + modelData
                                    width: (chips.width - 2 * chips.spacing) / 3 // qmllint disable unqualified
                                    height: 26
                                    Rectangle {
                                        anchors.fill: parent
                                        anchors.topMargin: 1
                                        anchors.bottomMargin: -1
                                        radius: 9
                                        visible: chip.current
                                        color: Qt.rgba(0, 0, 0, 0.08)
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 9
                                        visible: chip.current
                                        color: Theme.card
                                    }
                                    Text {
                                        anchors.centerIn: parent
                                        text: chip.modelData
                                        textFormat: Text.PlainText
                                        font: Typography.caption()
                                        objectName: "chipLabel"
                                        // On the dark card the accent reads dimmer than the
                                        // other chips' text: the current chip takes the text
                                        // colour there.
                                        color: chip.current ? (Theme.dark ? Theme.textPrimary : Theme.accent)
                                                            : Theme.textSecondary
                                    }
                                    Accessible.role: Accessible.RadioButton
                                    Accessible.name: chip.modelData
                                    Accessible.checked: chip.current
                                    TapHandler {
                                        onTapped: panelList.filter = chip.index // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                    Pill {
                        objectName: "panelSelectPill"
                        label: panelList.selectionMode ? qsTr("Done") : qsTr("Select")
                        style: "neutral"
                        help: qsTr("Select multiple screenshots to delete or archive together")
                        onClicked: panelList.toggleSelectionMode()
                    }
                }

                // How many are selected, and Select All over what is listed.
                RowLayout {
                    objectName: "selectionBar"
                    visible: panelList.selectionMode
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 8
                    spacing: 10
                    Text {
                        objectName: "selectedCount"
                        text: panelList.selectedText
                        textFormat: Text.PlainText
                        font: Typography.compactCaption()
                        color: Theme.textSecondary
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "selectAll"
                        text: qsTr("Select All")
                        textFormat: Text.PlainText
                        font: Typography.compactCaption()
                        color: Theme.accent
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        TapHandler {
                            onTapped: panelList.selectAll()
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true

                    EmptyStateView {
                        objectName: "panelEmptyState"
                        anchors.fill: parent
                        visible: panelList.count === 0
                        headline: panelList.emptyHeadline
                        message: panelList.emptyMessage
                        systemImage: "tray"
                    }

                    ListView {
                        id: list
                        objectName: "panelList"
                        anchors.fill: parent
                        visible: panelList.count > 0
                        model: panelList
                        spacing: 10
                        topMargin: 12
                        bottomMargin: 12
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: false
                        ScrollBar.vertical: ScrollBar {
                            policy: ScrollBar.AsNeeded
                        }
                        onContentYChanged: if (HoverPreviewController) HoverPreviewController.hideNow() // qmllint disable type
                        delegate: PanelStoreCard {
                            x: 12
                            width: list.width - 24 // qmllint disable unqualified
                        }
                    }
                }

                // Share, archive, stack and delete for the selection.
                Rectangle {
                    objectName: "panelBulkBar"
                    visible: panelList.selectionMode && panelList.selectedCount > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: bulkRow.implicitHeight + 20
                    color: Theme.surfaceSecondary

                    RowLayout {
                        id: bulkRow
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8

                        ShareToolbarButton {
                            objectName: "panelShareButton"
                            palette.button: Theme.card
                            compact: true
                            Layout.preferredWidth: 36
                        }
                        PanelBarButton {
                            objectName: "panelArchiveButton"
                            symbol: "archivebox"
                            palette.button: Theme.card
                            Layout.fillWidth: true
                            text: qsTr("Archive")
                            onClicked: panelList.archive()
                        }
                        PanelBarButton {
                            objectName: "panelStackButton"
                            symbol: "square.stack"
                            // Only the face: the text keeps the palette's disabled colour.
                            palette.button: Theme.card
                            Layout.fillWidth: true
                            text: qsTr("Stack")
                            enabled: panelList.stackEnabled
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Group the selected screenshots into a stack")
                            ToolTip.delay: 700
                            onClicked: panelList.stack()
                        }
                        PanelBarButton {
                            objectName: "panelDeleteButton"
                            symbol: "trash"
                            Layout.fillWidth: true
                            text: panelList.deleteLabel
                            palette.button: Theme.destructive
                            palette.buttonText: "white"
                            onClicked: root.confirmDelete()
                        }
                    }
                }

                WatchStatusView {
                    Layout.fillWidth: true
                }
            }

            TransientMessageBanner {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottomMargin: 44
                maximumWidth: parent.width - 24
            }
        }
    }

    // The title counts the selection when the dialog opens.
    function confirmDelete() {
        confirmDialog.title = panelList.confirmTitle
        confirmDialog.open()
    }

    Dialog {
        id: confirmDialog
        objectName: "panelConfirmDelete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 24)
        modal: true
        Label {
            objectName: "panelConfirmText"
            width: parent.width
            text: panelList.confirmMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "panelConfirmDeleteButton"
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: {
                    panelList.deleteSelected()
                    confirmDialog.close()
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                onClicked: confirmDialog.close()
            }
        }
    }
}
