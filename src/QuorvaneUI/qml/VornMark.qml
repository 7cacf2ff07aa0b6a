import QtQuick
import Quorvane.UI

// The logo: a circle with a trunk and three branches, stroked 1.6 px wide in `color`
// (Theme.textPrimary when unset), drawn antialiased in the centred square of its frame.
Item {
    id: root

    property var color: undefined
    readonly property color strokeColor: color !== undefined && color !== null ? color : Theme.textPrimary

    implicitWidth: 30
    implicitHeight: 30

    VornMarkItem {
        objectName: "vornMarkDrawing"
        anchors.fill: parent
        color: root.strokeColor
    }
}
