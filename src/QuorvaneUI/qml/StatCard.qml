import QtQuick
import Quorvane.UI

// Gradient card with one headline figure; kind is "forest" or "sand". `accessory` (a
// Component) sits in the top-trailing corner, behind the text.
Item {
    id: root

    property string kind: "forest"
    property string eyebrow
    property string number
    property string subtitle
    property var chips: []
    property Component accessory: null

    readonly property bool sand: kind === "sand"
    readonly property color eyebrowColor: sand ? Theme.forest : Theme.withOpacity(Theme.paperIvory, 0.8)
    readonly property color textColor: sand ? Theme.ink : Theme.paperIvory
    readonly property color chipText: sand ? Theme.forest : Theme.paperIvory
    readonly property color chipFill: sand ? Theme.withOpacity(Theme.forest, 0.1) : Theme.withOpacity("white", 0.16)

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 40

    Accessible.role: Accessible.StaticText
    Accessible.name: root.eyebrow + ": " + root.number + ". " + root.subtitle

    CardShadow {
        anchors.fill: parent
        anchors.margins: -margin
        cornerRadius: Theme.metrics.cardCornerRadius
        blurRadius: Theme.shadow.cardRadius
        offsetY: Theme.shadow.cardY
        color: Theme.shadow.cardColor
    }
    GradientSurface {
        anchors.fill: parent
        radius: Theme.metrics.cardCornerRadius
        stops: root.sand ? Theme.gradients.sand : Theme.gradients.forest
    }
    Loader {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        sourceComponent: root.accessory
    }
    Column {
        id: column
        x: 20
        y: 20
        width: root.width - 40

        Text {
            objectName: "eyebrow"
            width: parent.width
            bottomPadding: 6
            text: root.eyebrow
            textFormat: Text.PlainText
            font: Typography.tracked(Typography.inter(10, Font.DemiBold), 1.6, true)
            color: root.eyebrowColor
            elide: Text.ElideRight
        }
        Item {
            // Holds the line at the size the number was fitted to.
            width: parent.width
            height: Math.ceil(numberText.contentHeight)
            Text {
                id: numberText
                objectName: "number"
                width: parent.width
                text: root.number
                textFormat: Text.PlainText
                font: Typography.displayNumber(54)
                color: root.textColor
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                // Shrinks to 60 % before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: Math.max(1, Math.ceil(font.pointSize * 0.6))
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "subtitle"
            width: parent.width
            topPadding: 4
            text: root.subtitle
            textFormat: Text.PlainText
            font: Typography.inter(12)
            color: Theme.withOpacity(root.textColor, 0.88)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            objectName: "chips"
            visible: root.chips.length > 0
            topPadding: 12
            spacing: 7
            Repeater {
                model: root.chips
                Rectangle {
                    required property string modelData
                    implicitWidth: chipLabel.implicitWidth + 20
                    implicitHeight: chipLabel.implicitHeight + 8
                    radius: height / 2
                    color: root.chipFill
                    Text {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font: Typography.inter(11, Font.Medium)
                        color: root.chipText
                    }
                }
            }
        }
    }
}
