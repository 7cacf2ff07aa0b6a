import QtQuick
import Quorvane.App

// The shared grid's list of card rows.
ListView {
    property GridInfo info: null
}
