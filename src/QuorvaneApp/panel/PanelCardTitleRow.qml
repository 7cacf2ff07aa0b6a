import QtQuick
import Quorvane.UI
import Quorvane.App

// A panel card's title, wrapped to two lines while collapsed, with the favourite's heart, the
// text's status and the chevron at its end.
Item {
    id: root
    objectName: "titleRow"

    property string title
    property string status
    property bool expanded
    property bool showsHeart
    readonly property bool hoveredControl: chevron.hovered || pip.hovered

    signal toggleRequested()

    height: Math.max(titleText.height, marks.height)

    Text {
        id: titleText
        objectName: "title"
        width: parent.width - marks.width - 6
        text: root.title
        textFormat: Text.PlainText
        font: Typography.compactHeading()
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        maximumLineCount: root.expanded ? 1000 : 2
        elide: Text.ElideRight
    }
    Row {
        id: marks
        anchors.right: parent.right
        spacing: 6
        SymbolIcon {
            objectName: "titleHeart"
            visible: root.showsHeart
            topPadding: 2
            symbol: "heart.fill"
            size: 9
            color: Theme.accentSoft
            Accessible.name: qsTr("Favorite")
        }
        PanelCardStatusPip {
            id: pip
            status: root.status
        }
        PanelCardChevron {
            id: chevron
            expanded: root.expanded
            onClicked: root.toggleRequested()
        }
    }
}
