import QtQuick
import QtQuick.Controls
import Quorvane.UI

// A bulk bar button: its symbol before its label, both in the button's text colour.
Button {
    id: root

    property string symbol

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 5
            SymbolIcon {
                objectName: "barButtonSymbol"
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.symbol
                size: 12
                color: root.palette.buttonText
            }
            Text {
                objectName: "barButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, content.parent.width - 17 - content.spacing))
                text: root.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: root.font
                color: root.palette.buttonText
            }
        }
    }
}
