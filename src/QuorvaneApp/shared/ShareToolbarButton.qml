import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The share button of the bulk bars: for the current multi-selection, opening the share
// picker at itself. Compact shows the symbol alone across the width it is given.
Button {
    id: root
    objectName: "shareButton"

    property bool compact: false

    readonly property ShareButtonState shareState: ShareButtonState {}

    text: root.compact ? "" : root.shareState.title
    enabled: root.shareState.count > 0

    FocusRing {}

    // Drawn in the style's button text colour, like the bar's other buttons.
    contentItem: Row {
        spacing: 6
        opacity: root.enabled ? 1 : 0.45
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? root.availableWidth : implicitWidth
            symbol: "square.and.arrow.up"
            size: 13
            color: root.palette.buttonText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.compact
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.palette.buttonText
        }
    }

    // Once clicked, the help stays away until the pointer comes back: the picker opens there.
    property bool clickedWhileHovered: false
    onHoveredChanged: if (!hovered) clickedWhileHovered = false

    ToolTip.visible: hovered && !clickedWhileHovered
    ToolTip.text: root.shareState.helpText
    ToolTip.delay: 700

    Accessible.name: root.shareState.title
    Accessible.description: root.shareState.accessibleValue + ". " + root.shareState.accessibleHint

    // The frame is read at the click, in the window's coordinates.
    onClicked: {
        root.clickedWhileHovered = true
        const topLeft = root.mapToItem(null, 0, 0)
        root.shareState.share(Qt.rect(topLeft.x, topLeft.y, root.width, root.height))
    }
}
