import QtQuick
import Quorvane.UI

// A symbol and a text in one colour and font.
Row {
    id: root

    property string symbol
    property string text
    property color color: Theme.textPrimary
    property font font: Typography.body()

    spacing: 8

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: root.symbol
        size: root.font.pixelSize > 0 ? root.font.pixelSize : root.font.pointSize
        color: root.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: root.color
    }
}
