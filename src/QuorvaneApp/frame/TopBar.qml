import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The 62-pt bar above the content column and the inspector: title chip, quick links, search
// field, then Select/Done, grid/list, dock, inspector and Record/Stop.
Rectangle {
    id: root

    implicitHeight: 62
    implicitWidth: 900
    color: Theme.surfaceSecondary

    TopBarState {
        id: bar
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.withOpacity(Theme.separator, 0.6)
    }

    // The buttons keep their room at the trailing end whatever the width; the title, the quick
    // links and the search field share what is left: the links go first when it is short (the
    // rail has the same destinations), then the title shrinks, then the title goes.
    RowLayout {
        id: leading
        objectName: "leadingGroup"
        anchors.left: parent.left
        anchors.right: trailing.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 14
        clip: true

        // What the chip would like: the whole title (up to 220) and the pill.
        readonly property real chipWidth: Math.min(titleText.implicitWidth, 220)
                                          + (newPill.visible ? newPill.width + 8 : 0) + 14 + 8
        readonly property real searchMinimum: 90
        readonly property bool linksShown:
            width >= chipWidth + links.implicitWidth + searchMinimum + 2 * spacing
        readonly property bool chipShown: width >= 60 + searchMinimum + spacing
        // The chip's room: all it wants unless the search field would go below its minimum.
        readonly property real chipRoom: Math.max(60, Math.min(chipWidth,
            width - searchMinimum - spacing - (linksShown ? links.implicitWidth + spacing : 0)))

        // Title chip with the count of new inbox items.
        Rectangle {
            id: titleChip
            objectName: "titleChip"
            visible: leading.chipShown
            Layout.preferredHeight: 34
            Layout.preferredWidth: leading.chipRoom
            Layout.minimumWidth: leading.chipRoom
            Layout.maximumWidth: leading.chipRoom
            clip: true
            radius: height / 2
            color: Theme.card
            border.width: 1
            border.color: Theme.separator

            Row {
                id: chipRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    id: titleText
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    // Elided when the chip is narrower than it would like to be.
                    width: Math.max(0, Math.min(implicitWidth, 220,
                                                titleChip.width - 22 - (newPill.visible ? newPill.width + 8 : 0)))
                    text: bar.title
                    textFormat: Text.PlainText
                    font: Typography.heading()
                    color: Theme.textPrimary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: newPill
                    objectName: "newPill"
                    visible: bar.newItemsText !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: newText.implicitWidth + 16
                    height: newText.implicitHeight + 6
                    radius: height / 2
                    color: Theme.forest
                    Text {
                        id: newText
                        anchors.centerIn: parent
                        text: bar.newItemsText
                        textFormat: Text.PlainText
                        font: Typography.tracked(Typography.system(9.5, Font.Bold), 0.4)
                        color: Theme.paperIvory
                    }
                }
            }
        }

        // Quick links.
        Row {
            id: links
            visible: leading.linksShown
            spacing: 20
            Layout.alignment: Qt.AlignVCenter
            // One control per link for the bar's life, its values following the state, so the
            // focused link keeps the keys when the highlight moves.
            Repeater {
                model: bar.quickLinkCount
                delegate: PressableIcon {
                    id: quickLink
                    required property int index
                    readonly property var link: bar.quickLinks[index] // qmllint disable unqualified
                    objectName: "quickLink-" + link.title
                    width: linkText.implicitWidth
                    height: linkText.implicitHeight
                    onClicked: bar.openQuickLink(index) // qmllint disable unqualified
                    focusRadius: 4
                    Accessible.name: link.title
                    Text {
                        id: linkText
                        text: quickLink.link.title
                        textFormat: Text.PlainText
                        font: Typography.tracked(Typography.system(10, Font.DemiBold), 1.6, true)
                        color: quickLink.link.active ? Theme.textPrimary : Theme.textSecondary
                    }
                }
            }
        }

        // Search field, written straight into the shared search text.
        Rectangle {
            objectName: "searchField"
            Layout.preferredHeight: 32
            Layout.preferredWidth: 260
            Layout.maximumWidth: 260
            Layout.minimumWidth: leading.chipShown ? leading.searchMinimum : 0
            Layout.fillWidth: true
            radius: height / 2
            color: Theme.card
            border.width: 1
            border.color: Theme.separator

            FocusRing {
                shown: searchInput.activeFocus
                controlRadius: parent.radius
            }

            SymbolIcon {
                id: glass
                x: 13
                anchors.verticalCenter: parent.verticalCenter
                symbol: "magnifyingglass"
                size: 11
                color: Theme.textSecondary
            }
            TextInput {
                id: searchInput
                objectName: "searchInput"
                anchors.left: glass.right
                anchors.leftMargin: 7
                anchors.right: parent.right
                anchors.rightMargin: 13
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
                // Ctrl+F from anywhere in the window.
                Shortcut {
                    sequence: "Ctrl+F"
                    onActivated: searchInput.forceActiveFocus(Qt.ShortcutFocusReason)
                }
                text: AppModel ? AppModel.search.text : ""
                onTextEdited: if (AppModel) AppModel.search.text = text
                // Escape clears the search; an empty field passes the key on.
                Keys.onEscapePressed: function(event) {
                    event.accepted = text.length > 0
                    if (event.accepted && AppModel)
                        AppModel.search.text = ""
                }
                Text {
                    objectName: "searchPlaceholder"
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: searchInput.text.length === 0
                    text: AppModel && AppModel.search.indexRebuilding
                          ? qsTr("Search is being rebuilt\u2026") : qsTr("Search screenshots")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
            }
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
    }

    RowLayout {
        id: trailing
        objectName: "trailingGroup"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Pill {
            objectName: "selectPill"
            label: bar.selectLabel
            style: "neutral"
            help: qsTr("Select multiple screenshots to archive or delete together")
            onClicked: bar.pressSelect()
        }
        IconPill {
            objectName: "viewModePill"
            symbol: bar.viewModeSymbol
            help: qsTr("Switch between grid and list")
            onClicked: bar.toggleViewMode()
        }
        IconPill {
            objectName: "dockPill"
            symbol: "rectangle.righthalf.inset.filled"
            help: CommandKeys.withKey(qsTr("Dock Quorvane to the side of your screen"), "dockRight")
            onClicked: bar.dock()
        }
        IconPill {
            objectName: "inspectorPill"
            symbol: "sidebar.trailing"
            active: AppModel ? AppModel.inspectorVisible : false
            help: qsTr("Show or hide the inspector")
            onClicked: bar.toggleInspector()
        }
        Pill {
            objectName: "recordPill"
            label: bar.recordLabel
            symbol: bar.recordSymbol
            style: "primary"
            help: CommandKeys.withKey(qsTr("Record the screen"), "record")
            onClicked: bar.toggleRecording()
        }
    }
}
