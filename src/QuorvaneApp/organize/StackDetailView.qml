import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// One stack: back, delete, its title to rename, the combined Markdown with copy and export,
// and its members in stack order.
Item {
    id: root

    property string stackId

    signal back()
    signal openItem(string itemId)

    StackDetailModel {
        id: detail
        stackId: root.stackId
    }

    FilteredGrid {
        id: grid
        anchors.fill: parent
        listModel: detail.members
        minimumColumn: 210
        maximumColumn: 300
        onOpenItem: id => root.openItem(id)
        header: StackDetailHeader {}
        onHeaderLoaded: item => {
            const head = item as StackDetailHeader
            head.detail = detail
            head.back.connect(root.back)
            head.deleteRequested.connect(() => confirmDelete.open())
        }
    }

    Dialog {
        id: confirmDelete
        objectName: "confirmDelete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Delete this stack?")
        Label {
            text: qsTr("The screenshots stay in your library \u2014 only the grouping is removed.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: Row {
            padding: 12
            spacing: 8
            layoutDirection: Qt.RightToLeft
            width: parent ? parent.width : implicitWidth
            Pill {
                objectName: "confirmDeleteStack"
                label: qsTr("Delete Stack")
                style: "destructive"
                onClicked: {
                    detail.dissolve()
                    confirmDelete.close()
                    root.back()
                }
            }
            Pill {
                label: qsTr("Cancel")
                style: "neutral"
                onClicked: confirmDelete.close()
            }
        }
    }
}
