import QtQuick
import Quorvane.UI
import Quorvane.App

// The chevron that expands a panel card or collapses it; it points up while expanded.
PressableIcon {
    id: root
    objectName: "chevron"

    property bool expanded
    readonly property alias hovered: chevronHover.hovered

    y: 1
    width: 22
    height: 22
    help: PanelCardTexts.chevronHelp(root.expanded)
    Accessible.name: PanelCardTexts.chevronLabel(root.expanded)

    HoverHandler { id: chevronHover }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: chevronHover.hovered ? Theme.surfaceSecondary : "transparent"
    }
    SymbolIcon {
        anchors.centerIn: parent
        symbol: "chevron.down"
        size: 10
        font.weight: Font.DemiBold
        color: chevronHover.hovered ? Theme.accent : Theme.textSecondary
        rotation: root.expanded ? 180 : 0
        Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
}
