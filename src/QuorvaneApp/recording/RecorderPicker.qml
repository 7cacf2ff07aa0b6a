import QtQuick
import QtQuick.Controls
import Quorvane.UI

// A drop-down of the recorder options (the screen or the window to record), drawn in the
// menu colours.
ComboBox {
    id: root

    background: Rectangle {
        implicitHeight: 30
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: MenuTheme.hairline
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: 28
        text: root.displayText
        textFormat: Text.PlainText
        font: root.font
        color: MenuTheme.primary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    font: Typography.body()

    FocusRing {
        controlRadius: 8
        border.color: MenuTheme.primary
    }
}
