import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// While selecting: how many are selected, and Select All over what is listed.
RowLayout {
    id: root
    objectName: "selectionBar"

    required property PanelListModel panelList

    visible: panelList.selectionMode
    spacing: 10

    Text {
        objectName: "selectedCount"
        text: root.panelList.selectedText
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.textSecondary
    }
    Item {
        Layout.fillWidth: true
    }
    Text {
        objectName: "selectAll"
        text: qsTr("Select All")
        textFormat: Text.PlainText
        font: Typography.compactCaption()
        color: Theme.accent
        Accessible.role: Accessible.Button
        Accessible.name: text
        TapHandler {
            onTapped: root.panelList.selectAll()
        }
    }
}
