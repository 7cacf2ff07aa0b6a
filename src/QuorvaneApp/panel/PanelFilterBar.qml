import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates here read this file's ids by name, as QML allows; Qt 6.4's qmllint
//   cannot see them from inside a delegate (6.5's ComponentBehavior pragma can).

// The panel's filter chips, and Select / Done.
RowLayout {
    id: root

    required property PanelListModel panelList

    spacing: 8

    Rectangle {
        objectName: "filterChips"
        Layout.fillWidth: true
        Layout.preferredHeight: 32
        radius: 12
        color: Theme.surfaceSecondary

        Row {
            id: chips
            anchors.fill: parent
            anchors.margins: 3
            spacing: 2
            Repeater {
                model: root.panelList.filterNames
                delegate: Item {
                    id: chip
                    required property string modelData
                    required property int index
                    readonly property bool current: root.panelList.filter === index // qmllint disable unqualified
                    objectName: "chip" + modelData
                    width: (chips.width - 2 * chips.spacing) / 3 // qmllint disable unqualified
                    height: 26
                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.bottomMargin: -1
                        radius: 9
                        visible: chip.current
                        color: Qt.rgba(0, 0, 0, 0.08)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 9
                        visible: chip.current
                        color: Theme.card
                    }
                    Text {
                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        font: Typography.caption()
                        objectName: "chipLabel"
                        // On the dark card the accent reads dimmer than the other chips' text:
                        // the current chip takes the text colour there.
                        color: chip.current ? (Theme.dark ? Theme.textPrimary : Theme.accent)
                                            : Theme.textSecondary
                    }
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: chip.modelData
                    Accessible.checked: chip.current
                    TapHandler {
                        onTapped: root.panelList.filter = chip.index // qmllint disable unqualified
                    }
                }
            }
        }
    }
    Pill {
        objectName: "panelSelectPill"
        label: root.panelList.selectionMode ? qsTr("Done") : qsTr("Select")
        style: "neutral"
        help: qsTr("Select multiple screenshots to delete or archive together")
        onClicked: root.panelList.toggleSelectionMode()
    }
}
