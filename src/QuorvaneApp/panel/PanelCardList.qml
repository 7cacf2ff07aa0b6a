import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe the hover preview controller reached as a
//   singleton here, so qmllint cannot find members that exist at run time.
// - unqualified: delegates here read this file's ids by name, as QML allows; Qt 6.4's qmllint
//   cannot see them from inside a delegate (6.5's ComponentBehavior pragma can).

// The panel's cards, or its empty state when nothing is listed.
Item {
    id: root

    required property PanelListModel panelList

    clip: true

    EmptyStateView {
        objectName: "panelEmptyState"
        anchors.fill: parent
        visible: root.panelList.count === 0
        headline: root.panelList.emptyHeadline
        message: root.panelList.emptyMessage
        systemImage: "tray"
    }

    ListView {
        id: list
        objectName: "panelList"
        anchors.fill: parent
        visible: root.panelList.count > 0
        model: root.panelList
        spacing: 10
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        // Tab moves from card to card; the list itself is no stop.
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Screenshots")
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        onContentYChanged: if (HoverPreviewController) HoverPreviewController.hideNow() // qmllint disable type
        delegate: PanelStoreCard {
            x: 12
            width: list.width - 24 // qmllint disable unqualified
        }
    }
}
