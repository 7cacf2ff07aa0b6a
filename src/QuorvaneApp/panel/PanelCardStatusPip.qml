import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Beside a panel card's title while its text is being read, or reading it failed.
Item {
    id: root
    objectName: "statusPip"

    property string status
    readonly property alias hovered: pipHover.hovered

    visible: status === "running" || status === "failed"
    width: 14
    height: 16
    ToolTip.visible: pipHover.hovered
    ToolTip.text: PanelCardTexts.statusPipHelpFor(root.status)
    ToolTip.delay: 700

    HoverHandler { id: pipHover }
    BusyIndicator {
        visible: root.status === "running"
        running: visible
        y: 1
        width: 14
        height: 14
        padding: 0
        palette.dark: Theme.textSecondary
        palette.text: Theme.textSecondary
    }
    SymbolIcon {
        visible: root.status === "failed"
        anchors.horizontalCenter: parent.horizontalCenter
        topPadding: 2
        symbol: "exclamationmark.triangle.fill"
        size: 8
        color: Theme.destructive
    }
}
