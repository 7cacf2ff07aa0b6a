import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The docked window: header, inbox hero, search, filter chips with Select/Done, the list of
// cards (or its empty state), the bulk actions and the watch row, in one rounded column.
Rectangle {
    id: root
    objectName: "panelView"
    color: Theme.frameDeep

    PanelListModel {
        id: listModel
    }
    PanelHeader {
        id: headerState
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

                PanelTitleRow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 11
                    Layout.rightMargin: 11
                    Layout.topMargin: 12
                    Layout.bottomMargin: 8
                    panelList: listModel
                    header: headerState
                }

                PanelHeroCard {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 10
                    panelList: listModel
                }

                PanelSearchField {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 8
                }

                PanelFilterBar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 10
                    panelList: listModel
                }

                PanelSelectionBar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 8
                    panelList: listModel
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }

                PanelCardList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    panelList: listModel
                }

                PanelBulkBar {
                    Layout.fillWidth: true
                    panelList: listModel
                    onDeleteRequested: root.confirmDelete()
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

    function confirmDelete() {
        confirmDialog.ask()
    }

    PanelDeleteDialog {
        id: confirmDialog
        width: Math.min(implicitWidth, root.width - 24)
        panelList: listModel
    }
}
