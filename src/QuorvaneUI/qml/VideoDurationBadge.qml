import QtQuick
import Quorvane.UI

// Dark capsule with a play symbol and a duration.
Rectangle {
    id: root

    property string text

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Theme.withOpacity("black", 0.62)
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Screen recording, %1").arg(text)
    // Hidden on a picture's card, whose reader must not hear it.
    Accessible.ignored: !visible

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "play.fill"
            size: 8
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: Typography.system(10, Font.DemiBold)
            color: "white"
        }
    }
}
