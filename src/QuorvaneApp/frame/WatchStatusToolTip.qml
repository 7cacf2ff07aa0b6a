import QtQuick
import QtQuick.Controls

// The status row's tooltip: its text is shown as it is, so file names in it are never read as
// markup. As wide as its longest line up to a bound, wrapped beyond it (a wrapped Text alone
// measures its lines as one).
ToolTip {
    id: tip
    property real maximumTextWidth: 520

    contentItem: Item {
        implicitWidth: Math.min(natural.implicitWidth, tip.maximumTextWidth)
        implicitHeight: label.implicitHeight

        Text {
            id: natural
            visible: false
            text: tip.text
            textFormat: Text.PlainText
            font: tip.font
        }
        Text {
            id: label
            width: parent.width
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: tip.font
            color: tip.palette.toolTipText
        }
    }
}
