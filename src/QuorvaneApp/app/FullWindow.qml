import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The full layout: rail, then the rounded panel with top bar, content column, inspector and
// the watch status row, on the frame gradient.
Rectangle {
    id: root
    objectName: "fullWindow"
    color: Theme.frameDeep

    readonly property int inspectorWidth: 300

    FrameGradient {
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.metrics.frameInset
        anchors.rightMargin: Theme.metrics.frameInset
        anchors.bottomMargin: Theme.metrics.frameInset
        anchors.topMargin: 2
        spacing: 6

        NavigationRail {
            objectName: "navigationRail"
            Layout.fillHeight: true
            Layout.topMargin: 4
            Layout.preferredWidth: implicitWidth
        }

        Item {
            id: panel
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: panelShadow
                anchors.fill: parent
                anchors.topMargin: Theme.shadow.panelY
                radius: Theme.metrics.panelRadius
                color: Theme.shadow.panelColor
            }
            Rectangle {
                id: panelSurface
                anchors.fill: parent
                radius: Theme.metrics.panelRadius
                color: Theme.background
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.topMargin: panelSurface.radius / 2
                    spacing: 0

                    TopBar {
                        objectName: "topBar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                    }

                    Item {
                        id: body
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true

                        ContentColumn {
                            objectName: "contentColumn"
                            onOpenItem: itemId => WindowShell.openViewer(itemId)
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            anchors.right: inspectorPlace.left
                        }

                        // The inspector slides in from the trailing edge; the content column
                        // takes the width it frees. Only the showing and hiding slide: the
                        // window's first layout and its resizes place it at once.
                        Item {
                            id: inspectorPlace
                            objectName: "inspectorPlace"
                            property real shown: AppModel.inspectorVisible ? 1 : 0
                            width: root.inspectorWidth + 1
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            x: body.width - width * shown
                            visible: shown > 0

                            Behavior on shown {
                                NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                            }

                            Rectangle {
                                width: 1
                                height: parent.height
                                color: Theme.separator
                            }
                            InspectorView {
                                x: 1
                                width: root.inspectorWidth
                                height: parent.height
                            }
                        }
                    }

                    WatchStatusView {
                        Layout.fillWidth: true
                        Layout.bottomMargin: panelSurface.radius / 2
                    }
                }

                TransientMessageBanner {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 44
                    width: Math.min(implicitWidth, parent.width - 32)
                }
            }
        }
    }
}
