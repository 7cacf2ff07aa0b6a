import QtQuick
import Quorvane.UI
import Quorvane.App

// The short message of the service hub (a share problem): an info symbol and the text, which
// wraps rather than being cut, on a card capsule. Shown and removed at once with the message.
Item {
    id: root
    objectName: "transientMessageBanner"

    readonly property string message: Banner ? Banner.transientMessage : ""
    // The widest the capsule may grow; longer messages wrap onto more lines.
    property real maximumWidth: 480

    readonly property real horizontalInset: 12
    readonly property real verticalInset: 8

    implicitWidth: Math.min(maximumWidth, symbol.width + row.spacing + measure.advanceWidth + 2 * horizontalInset)
    implicitHeight: row.implicitHeight + 2 * verticalInset
    width: implicitWidth
    height: implicitHeight
    visible: message !== ""

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    TextMetrics {
        id: measure
        font: Typography.compactCaption()
        text: root.message
    }

    CardShadow {
        anchors.fill: parent
        anchors.margins: -margin
        cornerRadius: height / 2
        blurRadius: Theme.shadow.cardRadius
        offsetY: Theme.shadow.cardY
        color: Theme.shadow.cardColor
    }
    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: Math.min(height / 2, 18)
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
    }

    Row {
        id: row
        x: root.horizontalInset
        y: root.verticalInset
        spacing: 8

        SymbolIcon {
            id: symbol
            anchors.verticalCenter: parent.verticalCenter
            symbol: "info.circle"
            size: 14
            color: Theme.accent
        }
        Text {
            id: label
            objectName: "transientMessageText"
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - 2 * root.horizontalInset - symbol.width - row.spacing
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.compactCaption()
            color: Theme.textPrimary
        }
    }
}
