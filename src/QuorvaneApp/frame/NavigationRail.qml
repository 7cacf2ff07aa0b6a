import QtQuick
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The narrow strip at the leading edge of the full window: the logo mark, the ten
// destinations (scrolling when the window is short) and the user's initial. It draws no
// background of its own; the window frame shows through.
Item {
    id: root

    implicitWidth: Theme.metrics.railWidth
    implicitHeight: 600

    NavigationRailModel {
        id: rail
    }

    // The rail is one Tab stop, as a tab list is: Tab enters it at the highlighted destination
    // (or the one last reached with the arrows while it kept the focus), and Up, Down, Home and
    // End move between the destinations.
    property int keyIndex: -1
    readonly property int activeIndex: {
        for (let i = 0; i < rail.entries.length; ++i)
            if (rail.entries[i].active)
                return i
        return 0
    }
    readonly property int tabStop: keyIndex >= 0 ? keyIndex : activeIndex

    function moveFocus(to) {
        const target = items.itemAt(Math.max(0, Math.min(rail.count - 1, to)))
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    function railHasFocus() {
        for (let i = 0; i < items.count; ++i)
            if (items.itemAt(i) && items.itemAt(i).activeFocus)
                return true
        return false
    }
    function railKey(event, index) {
        const to = event.key === Qt.Key_Up ? index - 1
                 : event.key === Qt.Key_Down ? index + 1
                 : event.key === Qt.Key_Home ? 0
                 : event.key === Qt.Key_End ? rail.count - 1 : null
        if (to === null)
            return
        event.accepted = true
        moveFocus(to) // the ends stay where they are
    }
    function railFocusChanged(item) {
        if (!item.activeFocus) {
            Qt.callLater(function() { if (!root.railHasFocus()) root.keyIndex = -1 })
            return
        }
        keyIndex = item.index
        // A short window scrolls the reached destination into view.
        const top = item.y + column.y
        if (top < scroller.contentY)
            scroller.contentY = top
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         top + item.height + column.y - scroller.height)
    }

    VornMark {
        id: logo
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: 30
        height: 30
        color: Theme.paperIvory
        opacity: 0.92
        Accessible.ignored: true
        enabled: false
    }

    Flickable {
        id: scroller
        objectName: "railItems"
        anchors.top: logo.bottom
        anchors.topMargin: 18
        anchors.bottom: initialSquare.top
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        contentWidth: width
        contentHeight: column.height + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 2
            Accessible.role: Accessible.PageTabList
            Accessible.name: qsTr("Sections")
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            // One item per destination for the rail's life; its values follow the model, so
            // the item with the keyboard focus keeps it while counts and highlights change.
            Repeater {
                id: items
                model: rail.count
                delegate: RailItem {
                    id: railItem
                    required property int index
                    readonly property var entry: rail.entries[index] // qmllint disable unqualified
                    objectName: "rail-" + entry.label
                    symbol: entry.symbol
                    label: entry.label
                    active: entry.active
                    badge: entry.badge
                    help: label
                    activeFocusOnTab: index === root.tabStop // qmllint disable unqualified
                    onClicked: rail.activate(index) // qmllint disable unqualified
                    Keys.onPressed: function(event) { root.railKey(event, index) } // qmllint disable unqualified
                    onActiveFocusChanged: root.railFocusChanged(railItem) // qmllint disable unqualified

                    // The Projects item opens the projects overview while items are dragged
                    // over it; the drop itself belongs to the project cards there.
                    DropArea {
                        anchors.fill: parent
                        enabled: railItem.entry.isProjects
                        keys: ["com.quorvane.app.screenshot-id"]
                        onEntered: rail.projectsDropHover = true // qmllint disable unqualified
                        onExited: rail.projectsDropHover = false // qmllint disable unqualified
                        onDropped: function(drop) {
                            rail.projectsDropHover = false
                            drop.accepted = false
                        }
                    }
                }
            }
        }
    }

    // Where the destinations go on past the edge, a chevron says so.
    SymbolIcon {
        objectName: "railMoreAbove"
        anchors.horizontalCenter: parent.horizontalCenter
        // In the gap above the destinations, clear of the first one shown.
        anchors.verticalCenter: scroller.top
        anchors.verticalCenterOffset: -8
        visible: scroller.contentY > 1
        symbol: "chevron.up"
        size: 10
        color: Theme.paperIvory
        opacity: 0.7
        Accessible.ignored: true
    }
    SymbolIcon {
        objectName: "railMoreBelow"
        anchors.horizontalCenter: parent.horizontalCenter
        // In the gap above the initial, clear of the last destination shown.
        anchors.verticalCenter: scroller.bottom
        anchors.verticalCenterOffset: 4
        visible: scroller.contentY + scroller.height < scroller.contentHeight - 1
        symbol: "chevron.down"
        size: 10
        color: Theme.paperIvory
        opacity: 0.7
        Accessible.ignored: true
    }

    GradientSurface {
        id: initialSquare
        objectName: "userInitial"
        width: 36
        height: 36
        radius: 12
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        stops: [{ color: Theme.sage, position: 0 }, { color: Theme.sage, position: 0 },
                { color: Theme.forest, position: 1 }]
        Accessible.ignored: true

        Text {
            anchors.centerIn: parent
            text: rail.userInitial
            textFormat: Text.PlainText
            font: Typography.wordmark(13)
            color: "white"
        }
    }
}
