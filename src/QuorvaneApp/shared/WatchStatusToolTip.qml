import QtQuick
import QtQuick.Controls

// The status row's tooltip: its text is shown as it is, so file names in it are never read as
// markup. As wide as its longest line up to a bound, wrapped beyond it (a wrapped Text alone
// measures its lines as one). No ids inside: the content item is created late.
ToolTip {
    id: tip
    property real maximumTextWidth: 520

    contentItem: Item {
        implicitWidth: Math.min(children[0].implicitWidth, tip.maximumTextWidth)
        implicitHeight: children[1].implicitHeight

        Text { // measures the lines as they are
            visible: false
            text: tip.text
            textFormat: Text.PlainText
            font: tip.font
        }
        Text {
            width: parent.width
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: tip.font
            color: tip.palette.toolTipText
        }
    }
}
