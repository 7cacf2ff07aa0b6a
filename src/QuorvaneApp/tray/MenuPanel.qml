pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Quorvane.UI
import Quorvane.App

// The tray popover: a frameless popup 260 wide on the dark menu surface. Built anew for every
// opening; Esc closes it, and so does losing the focus (the controller watches that).
Window {
    id: popover
    objectName: "menuPanel"

    // Past the window manager, so the popover itself takes the keyboard focus when it opens; a
    // tool window rather than a popup, which screen readers never see.
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.BypassWindowManagerHint
    width: 260
    height: column.implicitHeight + 16
    color: MenuTheme.surfaceBottom

    MenuPanelModel {
        id: panel
        onDismissRequested: popover.close()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: MenuTheme.surfaceTop }
            GradientStop { position: 1; color: MenuTheme.surfaceBottom }
        }
    }

    // The rows take the keys from the first one on; Esc closes from anywhere.
    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: popover.close()
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up)
                return
            event.accepted = true
            const first = keys.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (first)
                first.forceActiveFocus(Qt.TabFocusReason)
        }
        Component.onCompleted: Qt.callLater(() => { // qmllint disable type
            const first = keys.nextItemInFocusChain(true)
            if (first)
                first.forceActiveFocus(Qt.TabFocusReason)
        })

        ColumnLayout {
            id: column
            x: 8
            y: 8
            width: 244
            spacing: 0
            Accessible.role: Accessible.PopupMenu
            Accessible.name: panel.productName

            RowLayout {
                objectName: "menuHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 4
                Layout.bottomMargin: 2
                spacing: 9
                VornMark {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    color: MenuTheme.primary
                }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: panel.productName
                        color: MenuTheme.primary
                        font: Typography.wordmark(15)
                    }
                    Text {
                        objectName: "menuTagline"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: panel.tagline
                        color: MenuTheme.muted
                        font: Typography.compactCaption()
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                implicitHeight: 1
                color: MenuTheme.hairline
            }

            Repeater {
                model: panel.recent
                delegate: MenuRow {
                    id: recentRow
                    required property var modelData
                    Layout.fillWidth: true
                    title: modelData.title
                    subtitle: modelData.subtitle
                    onActivated: panel.openItem(recentRow.modelData.id)
                    Rectangle {
                        width: 30
                        height: 20
                        radius: 5
                        color: Qt.rgba(1, 1, 1, 0.06)
                        ThumbnailRequest {
                            id: thumb
                            itemId: recentRow.modelData.id
                            relPath: recentRow.modelData.thumbnailPath
                            drawnSize: Qt.size(thumbView.width, thumbView.height)
                        }
                        MenuIcon {
                            anchors.centerIn: parent
                            visible: !thumbView.hasImage
                            symbol: recentRow.modelData.isVideo ? "play.rectangle" : "photo"
                            size: 10
                        }
                        ThumbnailView {
                            id: thumbView
                            anchors.fill: parent
                            image: thumb.image
                            topRadius: 5
                            bottomRadius: 5
                        }
                        SymbolIcon {
                            visible: recentRow.modelData.isVideo
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 2
                            symbol: "play.fill"
                            size: 6
                            color: "white"
                        }
                    }
                }
            }

            Rectangle {
                visible: panel.recent.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                implicitHeight: 1
                color: MenuTheme.hairline
            }

            MenuRow {
                objectName: "watchRow"
                visible: panel.hasImporter
                Layout.fillWidth: true
                index: panel.recent.length
                title: panel.watchTitle
                subtitle: panel.watchSubtitle
                onActivated: panel.toggleWatching()
                MenuIcon { symbol: panel.watchSymbol }
            }
            MenuRow {
                objectName: "recordRow"
                Layout.fillWidth: true
                index: panel.actionBase
                title: panel.recordTitle
                trailing: panel.recordHint
                onActivated: panel.toggleRecording()
                MenuIcon { symbol: panel.recordSymbol }
            }
            MenuRow {
                objectName: "openRow"
                Layout.fillWidth: true
                index: panel.actionBase + 1
                title: panel.openTitle
                onActivated: panel.openMain()
                MenuIcon { symbol: "macwindow" }
            }
            MenuRow {
                objectName: "quitRow"
                Layout.fillWidth: true
                index: panel.actionBase + 2
                title: panel.quitTitle
                trailing: panel.quitHint
                onActivated: panel.quit()
                MenuIcon { symbol: "power" }
            }
        }
    }
}
