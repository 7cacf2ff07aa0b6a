import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The part of a screen to record: what is chosen, and the link that chooses it.
RowLayout {
    id: root

    required property RecorderOptionsModel options

    visible: options.mode === RecorderOptionsModel.Portion
    spacing: 8
    SymbolIcon {
        visible: root.options.hasRegion
        symbol: "checkmark.circle.fill"
        size: 12
        color: MenuTheme.accent
    }
    Text {
        objectName: "regionText"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.options.regionText
        textFormat: Text.PlainText
        font: Typography.caption()
        color: root.options.hasRegion ? MenuTheme.primary : MenuTheme.muted
    }
    Item { Layout.fillWidth: true }
    Text {
        id: regionButton
        objectName: "regionButton"
        text: root.options.regionButtonText
        textFormat: Text.PlainText
        font: Typography.caption()
        color: MenuTheme.accent
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: root.options.chooseRegion()
        }
        KeyControl {
            name: regionButton.text
            ringColor: MenuTheme.primary
            onActivated: root.options.chooseRegion()
        }
    }
}
