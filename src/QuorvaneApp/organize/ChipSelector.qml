import QtQuick
import Quorvane.UI
import Quorvane.App

// The row of filter chips: "All" with the sum of the counts, then one chip per option.
Rectangle {
    id: root

    required property ChipOptionsModel chips

    color: Theme.background
    implicitHeight: chipRow.implicitHeight + 20

    Flickable {
        anchors.fill: parent
        contentWidth: chipRow.implicitWidth + 2 * Theme.metrics.paddingLoose
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chipRow
            x: Theme.metrics.paddingLoose
            y: 10
            spacing: 6
            FilterChip {
                objectName: "allChip"
                name: qsTr("All")
                count: root.chips.allCount
                on: root.chips.allOn
                onTapped: root.chips.chooseAll()
            }
            Repeater {
                model: root.chips
                delegate: FilterChip {
                    required property bool isOn
                    required property string label
                    objectName: "chip"
                    shownName: label
                    on: isOn
                }
                // Connected here rather than in the delegate, which sees only its own data.
                onItemAdded: (index, item) => {
                    const chip = item as FilterChip
                    chip.tapped.connect(() => root.chips.choose(chip.name))
                }
            }
        }
    }
}
