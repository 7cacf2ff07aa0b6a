import QtQuick
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The inspector column: the details of the primary selection, or a quiet placeholder. The
// details are built afresh for every item id, so nothing typed, loaded or running for one
// item shows for the next.
Rectangle {
    id: root

    // The controller, for hosts and tests that want to look at what is shown.
    readonly property alias inspector: controller

    implicitWidth: 300
    implicitHeight: 700
    color: Theme.surfaceSecondary
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Inspector")

    InspectorDetails {
        id: controller
    }
    TextDrafts {
        id: unsentNotes
    }
    TextDrafts {
        id: unsentTags
    }

    Column {
        objectName: "placeholder"
        visible: !controller.hasItem
        anchors.centerIn: parent
        spacing: 10
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "sidebar.trailing"
            size: 24
            font.weight: Font.ExtraLight
            color: Theme.accentSoft
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Select a screenshot")
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            font: Typography.body()
            color: Theme.textSecondary
        }
    }

    Repeater {
        model: controller.hasItem ? [controller.itemId] : []
        delegate: Item {
            id: holder
            required property var modelData
            width: root.width // qmllint disable unqualified
            height: root.height // qmllint disable unqualified
            ItemDetails {
                anchors.fill: parent
                itemId: holder.modelData
                inspector: controller // qmllint disable unqualified
                noteDrafts: unsentNotes // qmllint disable unqualified
                tagDrafts: unsentTags // qmllint disable unqualified
            }
        }
    }
}
