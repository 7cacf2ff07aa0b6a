import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The thin status strip of the full window: what is watched and how many new captures came
// in, or the one action that fixes a paused or missing watch. Absent without a coordinator.
Column {
    id: root
    objectName: "watchStatusView"
    visible: WatchStatus.present
    height: visible ? implicitHeight : 0

    Rectangle {
        width: root.width
        height: 1
        color: Theme.separator
    }

    Item {
        id: strip
        width: root.width
        implicitHeight: rowLayout.implicitHeight + 16

        RowLayout {
            id: rowLayout
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 6

            Rectangle {
                visible: WatchStatus.active
                Layout.preferredWidth: 6
                Layout.preferredHeight: 6
                radius: 3
                color: Theme.accent
            }
            SymbolIcon {
                visible: !WatchStatus.active
                symbol: WatchStatus.symbol
                size: 11
                color: Theme.accent
            }
            Text {
                objectName: "watchStatusText"
                Layout.fillWidth: true
                text: WatchStatus.text
                textFormat: Text.PlainText
                font: Typography.compactCaption()
                color: WatchStatus.active ? Theme.textSecondary : Theme.accent
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            // Names each file and why in its tooltip; a click or Space tries them again.
            AbstractButton {
                id: failedButton
                objectName: "watchStatusFailedCount"
                visible: WatchStatus.failedCount !== ""
                text: WatchStatus.failedCount
                activeFocusOnTab: true
                implicitWidth: contentItem.implicitWidth
                implicitHeight: contentItem.implicitHeight
                contentItem: Text {
                    text: failedButton.text
                    textFormat: Text.PlainText
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    visible: failedButton.activeFocus
                    color: "transparent"
                    border.color: Theme.accent
                    radius: 3
                }
                // Named even while hidden: screen readers may list it before it shows.
                Accessible.name: WatchStatus.failedCount !== "" ? WatchStatus.failedCount
                                                                : qsTr("Files not imported")
                Accessible.description: WatchStatus.notImportedHelp
                WatchStatusToolTip {
                    visible: (failedButton.hovered || failedButton.activeFocus)
                             && WatchStatus.notImportedHelp !== ""
                    text: WatchStatus.notImportedHelp
                    delay: 300
                }
                onClicked: WatchStatus.retryNotImported()
            }
            Text {
                objectName: "watchStatusCount"
                visible: WatchStatus.active && WatchStatus.newCount !== ""
                text: WatchStatus.newCount
                textFormat: Text.PlainText
                font: Typography.compactCaption()
                color: Theme.accent
            }
        }

        HoverHandler {
            id: hover
            enabled: WatchStatus.active
        }
        WatchStatusToolTip {
            // The count's own tooltip takes its place over the count.
            visible: hover.hovered && !failedButton.hovered && WatchStatus.helpText !== ""
            text: WatchStatus.helpText
            delay: 600
        }

        MouseArea {
            anchors.fill: parent
            z: -1 // below the row, so the not-imported count takes its own clicks
            enabled: !WatchStatus.active
            cursorShape: Qt.PointingHandCursor
            onClicked: WatchStatus.activate()
        }
        KeyControl {
            enabled: !WatchStatus.active
            name: WatchStatus.text
            controlRadius: 6
            onActivated: WatchStatus.activate()
        }
    }
}
