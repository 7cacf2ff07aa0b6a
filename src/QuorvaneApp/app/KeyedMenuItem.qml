import QtQuick
import QtQuick.Controls

// A menu entry that shows its key at the far edge, as desktop menus do. The style keeps its
// own content (the check mark's room, the title); the key sits in room added to the padding,
// so a long title ends before the key instead of running under it.
MenuItem {
    id: entry

    property string keyText

    readonly property real keyRoom: keyText !== "" ? keyLabel.implicitWidth + 24 : 0

    leftPadding: padding + (mirrored ? keyRoom : 0)
    rightPadding: padding + (mirrored ? 0 : keyRoom)

    Text {
        id: keyLabel
        objectName: "menuItemKey"
        x: entry.mirrored ? entry.padding : entry.width - entry.padding - width
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.keyText !== ""
        text: entry.keyText
        font: entry.font
        textFormat: Text.PlainText
        color: entry.highlighted ? entry.palette.highlightedText : entry.palette.placeholderText
    }
}
