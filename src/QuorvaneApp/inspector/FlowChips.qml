import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The item's tags in a grid of equal columns at least 80 pt wide, each chip with its remove
// button.
Grid {
    id: root

    property var names: []
    property ItemOrganization organization
    signal remove(string name)

    readonly property int columnCount: organization ? organization.tagColumns(width) : 1
    readonly property real cellWidth: organization ? organization.tagColumnWidth(width, columnCount) : width

    columns: columnCount
    columnSpacing: 4
    rowSpacing: 4
    verticalItemAlignment: Grid.AlignVCenter

    Repeater {
        model: root.names
        delegate: Item {
            id: chip
            required property string modelData
            width: root.cellWidth // qmllint disable unqualified
            height: cell.implicitHeight
            Row {
                id: cell
                spacing: 3
                anchors.verticalCenter: parent.verticalCenter
                TagChip {
                    anchors.verticalCenter: parent.verticalCenter
                    name: chip.modelData
                    width: Math.min(implicitWidth, root.cellWidth - removeTag.width - 3) // qmllint disable unqualified
                    clip: true
                }
                SymbolIcon {
                    id: removeTag
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "xmark.circle.fill"
                    size: 9
                    color: Theme.textSecondary
                    ToolTip.visible: removeArea.containsMouse
                    ToolTip.text: qsTr("Remove tag")
                    MouseArea {
                        id: removeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.remove(chip.modelData) // qmllint disable unqualified
                    }
                    KeyControl {
                        name: qsTr("Remove tag %1").arg(chip.modelData)
                        controlRadius: width / 2
                        onActivated: root.remove(chip.modelData) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
