import QtQuick
import Quorvane.App

// The shared grid's list of card rows.
ListView {
    id: list

    property GridInfo info: null

    // A header that grows (made after the rows, or the stack's combined text arriving) moves the
    // list's origin up while the view stays where it was, which hides the header's top: a view
    // that showed its top keeps showing it.
    property real shownOrigin: 0
    Component.onCompleted: shownOrigin = originY
    onOriginYChanged: {
        if (contentY <= shownOrigin + 0.5)
            contentY = originY
        shownOrigin = originY
    }
}
