import QtQuick
import Quorvane.UI

// Centred symbol, headline and message for a section with nothing to list.
Item {
    id: root

    property string headline
    property string message
    property string systemImage

    implicitWidth: column.implicitWidth + 2 * Theme.metrics.paddingLoose
    implicitHeight: column.implicitHeight + 2 * Theme.metrics.paddingLoose

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidthOfContent, root.width - 2 * Theme.metrics.paddingLoose)
        spacing: 14
        readonly property real implicitWidthOfContent: Math.max(symbol.implicitWidth, headline.implicitWidth, Math.min(message.implicitWidth, 380))

        SymbolIcon {
            id: symbol
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: root.systemImage
            size: 34
            color: Theme.accentSoft
        }
        Text {
            id: headline
            objectName: "headline"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.width)
            text: root.headline
            textFormat: Text.PlainText
            font: Typography.displayMedium()
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            id: message
            objectName: "message"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 380, column.width)
            text: root.message
            textFormat: Text.PlainText
            font: Typography.body()
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
