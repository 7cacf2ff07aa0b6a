import QtQuick
import Quorvane.UI
import Quorvane.App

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
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            Repeater {
                model: rail.entries
                delegate: RailItem {
                    objectName: "rail-" + modelData.label
                    symbol: modelData.symbol
                    label: modelData.label
                    active: modelData.active
                    badge: modelData.badge
                    available: modelData.available
                    help: available ? label : label + " \u2014 " + BuiltViews.unavailableHint
                    onClicked: rail.activate(index)

                    // The Projects item opens the projects overview while items are dragged
                    // over it; the drop itself belongs to the project cards there.
                    DropArea {
                        anchors.fill: parent
                        enabled: modelData.isProjects && modelData.available
                        keys: ["com.quorvane.app.screenshot-id"]
                        onEntered: rail.projectsDropHover = true
                        onExited: rail.projectsDropHover = false
                        onDropped: function(drop) {
                            rail.projectsDropHover = false
                            drop.accepted = false
                        }
                    }
                }
            }
        }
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
