import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// A 120 × 84 tile of one item's thumbnail; the placeholder fill shows until it loads.
Item {
    id: root
    objectName: "storageThumb"

    required property string itemId
    required property string relPath
    required property string help

    implicitWidth: 120
    implicitHeight: 84
    ToolTip.visible: hover.hovered && root.help.length > 0
    ToolTip.text: root.help
    ToolTip.delay: 700

    HoverHandler { id: hover }

    ThumbnailRequest {
        id: thumb
        itemId: root.itemId
        relPath: root.relPath
        drawnSize: Qt.size(thumbView.width, thumbView.height)
    }
    ThumbnailView {
        id: thumbView
        anchors.fill: parent
        image: thumb.image
        backdrop: Theme.surfaceSecondary
        topRadius: 7
        bottomRadius: 7
    }
    Rectangle {
        anchors.fill: parent
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
