import QtQuick
import QtQuick.Controls

// A menu entry that shows its key at the right edge, as desktop menus do.
MenuItem {
    id: entry

    property string keyText

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: title.implicitWidth + (entry.keyText !== "" ? keyLabel.implicitWidth + 28 : 0)
        implicitHeight: Math.max(title.implicitHeight, keyLabel.implicitHeight)
        Text {
            id: title
            objectName: "menuItemTitle"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            textFormat: Text.PlainText
            color: entry.highlighted ? entry.palette.highlightedText : entry.palette.windowText
        }
        Text {
            id: keyLabel
            objectName: "menuItemKey"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.keyText !== ""
            text: entry.keyText
            font: entry.font
            textFormat: Text.PlainText
            color: entry.highlighted ? entry.palette.highlightedText : entry.palette.placeholderText
        }
    }
}
