import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Three tabs: General, AI, About.
Item {
    id: root
    objectName: "settingsView"

    property alias currentIndex: tabs.currentIndex

    implicitWidth: 520
    implicitHeight: tabs.implicitHeight + Math.max(general.implicitHeight, ai.implicitHeight, about.implicitHeight)

    TabBar {
        id: tabs
        width: parent.width
        Accessible.name: qsTr("Settings sections")
        background: Rectangle { color: Theme.surfaceSecondary }
        Repeater {
            model: [
                { title: qsTr("General"), symbol: "gearshape" },
                { title: qsTr("AI"), symbol: "sparkles" },
                { title: qsTr("About"), symbol: "info.circle" }
            ]
            TabButton {
                id: tab
                required property var modelData
                required property int index
                objectName: "tab-" + modelData.title
                text: modelData.title
                implicitHeight: 36
                contentItem: Item {
                    // The bar shares its width equally; the label is centred in its share.
                    implicitWidth: 100
                    implicitHeight: 20
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: tab.modelData.symbol
                            size: 12
                            color: tab.checked ? Theme.accent : Theme.textSecondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.modelData.title
                            textFormat: Text.PlainText
                            font: Typography.body()
                            color: tab.checked ? Theme.textPrimary : Theme.textSecondary
                        }
                    }
                }
                background: Rectangle {
                    color: tab.checked ? Theme.background : "transparent"
                }
                // Inside the tab: the bar's list clips what lies outside it.
                FocusRing {
                    control: tab
                    gap: -4
                    controlRadius: 6
                }
            }
        }
    }

    StackLayout {
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: tabs.currentIndex
        GeneralSettingsTab { id: general }
        AISettingsTab { id: ai }
        AboutTab { id: about }
    }
}
