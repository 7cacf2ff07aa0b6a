import QtQuick
import Quorvane.App

// A panel card's clicks: a double click opens the item and does not also count as a single
// click, which therefore waits out the double-click interval; a right click asks for the menu.
MouseArea {
    id: root
    objectName: "cardArea"

    signal singleClicked()
    signal openRequested()
    signal menuRequested()

    acceptedButtons: Qt.LeftButton | Qt.RightButton

    SingleClickTimer {
        id: singleClick
        onTriggered: root.singleClicked()
    }

    onClicked: mouse => {
        if (mouse.button === Qt.RightButton)
            root.menuRequested()
        else
            singleClick.restart()
    }
    onDoubleClicked: mouse => {
        if (mouse.button !== Qt.LeftButton)
            return
        singleClick.stop()
        root.openRequested()
    }
}
