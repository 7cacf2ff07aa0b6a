import QtQuick
import Quorvane.UI
import Quorvane.App

// Shown alone in the main window when the library store could not open.
Rectangle {
    objectName: "storeFailureView"
    color: Theme.background

    EmptyStateView {
        objectName: "storeFailureMessage"
        anchors.fill: parent
        headline: QuorvaneApp.failureHeadline
        message: QuorvaneApp.failureMessage
        systemImage: QuorvaneApp.failureSymbol
    }
}
