import QtQuick
import Quorvane.UI
import Quorvane.App

// A panel card's favourite and delete buttons in its top corner, faded in while they apply.
Row {
    id: root
    objectName: "cornerButtons"

    property bool shown
    property bool isFavorite
    readonly property bool hoveredButton: favoriteButton.hovered || deleteButton.hovered

    signal favoriteToggled()
    signal deleteRequested()

    spacing: 6
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 120 } }

    PanelCornerButton {
        id: favoriteButton
        objectName: "favoriteButton"
        symbol: root.isFavorite ? "heart.fill" : "heart"
        tint: root.isFavorite ? Theme.accentSoft : "white"
        help: PanelCardTexts.favoriteHelp(root.isFavorite)
        onClicked: root.favoriteToggled()
    }
    PanelCornerButton {
        id: deleteButton
        objectName: "deleteButton"
        symbol: "trash"
        tint: "white"
        help: qsTr("Move to Recently Deleted")
        onClicked: root.deleteRequested()
    }
}
