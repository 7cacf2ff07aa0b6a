import QtQuick
import QtQuick.Window
import Quorvane.UI
import Quorvane.App

// The first-run tour in its own window over the main one (modal, set by the shell). It is not
// closed by hand: the main button works on every step and the last one completes the tour.
Window {
    id: window
    objectName: "onboardingWindow"
    title: "Welcome to " + BrandTexts.productName
    flags: Qt.Dialog
    width: 560
    height: 480
    minimumWidth: 560
    maximumWidth: 560
    minimumHeight: 480
    maximumHeight: 480
    color: Theme.background

    onClosing: close => close.accepted = false

    OnboardingView {
        anchors.fill: parent
    }
}
