import QtQuick
import Quorvane.UI

// A plain text button of a panel card's section header ("Copy", "Export…").
Text {
    id: root

    signal clicked()

    textFormat: Text.PlainText
    font: Typography.compactCaption()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: root.clicked()

    MouseArea {
        anchors.fill: parent
        anchors.margins: -4
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
