import QtQuick
import QtQuick.Layouts
import Quorvane.UI

// One group of a settings form: an optional header above a card holding the rows.
ColumnLayout {
    id: root

    property string header
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 6

    EyebrowText {
        visible: root.header.length > 0
        text: root.header
        Layout.leftMargin: 4
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 24
        radius: 10
        color: Theme.card
        border.width: 1
        border.color: Theme.separator
        ColumnLayout {
            id: body
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 10
        }
    }
}
