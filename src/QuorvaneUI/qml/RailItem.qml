import QtQuick
import Quorvane.UI

// One entry of the navigation rail: symbol, optional count badge and a tiny capital label;
// a paper-ivory rounded highlight when active.
PressableIcon {
    id: root

    property string symbol
    property string label
    property bool active: false
    property int badge: 0

    help: label
    focusRadius: 16
    // The rail sits on the dark frame in both appearances.
    focusRingColor: Theme.paperIvory
    implicitWidth: 64
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: active

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        radius: 16
        color: Theme.paperIvory
        visible: root.active
    }
    Column {
        id: column
        y: 8
        width: parent.width
        spacing: 5

        Item {
            width: parent.width
            height: 18
            SymbolIcon {
                id: icon
                anchors.centerIn: parent
                height: 18
                symbol: root.symbol
                size: 15
                color: root.active ? Theme.forest : Theme.railText
            }
            Rectangle {
                objectName: "badge"
                visible: root.badge >= 1
                anchors.right: icon.right
                anchors.top: icon.top
                anchors.rightMargin: -12
                anchors.topMargin: -6
                implicitWidth: count.implicitWidth + 8
                implicitHeight: count.implicitHeight + 3
                radius: height / 2
                color: root.active ? Theme.forest : Theme.sage
                Text {
                    id: count
                    anchors.centerIn: parent
                    text: root.badge.toString()
                    textFormat: Text.PlainText
                    font: Typography.system(8, Font.Bold)
                    color: Theme.paperIvory
                }
            }
        }
        Text {
            objectName: "label"
            width: parent.width
            leftPadding: 2
            rightPadding: 2
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            textFormat: Text.PlainText
            font: Typography.tracked(Typography.system(8, Font.DemiBold), 0.8, true)
            color: root.active ? Theme.forest : Theme.railMuted
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: Math.max(1, Math.ceil(font.pointSize * 0.75))
            elide: Text.ElideRight
        }
    }
}
