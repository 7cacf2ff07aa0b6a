import QtQuick
import Quorvane.App

// The overview's list of project cards, below its header.
ListView {
    // "New Project" was chosen in the header.
    signal newProjectRequested()
}
