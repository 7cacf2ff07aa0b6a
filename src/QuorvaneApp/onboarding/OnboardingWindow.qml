import QtQuick
import QtQuick.Window
import Quorvane.UI
import Quorvane.App

// The first-run tour in its own window over the main one (the shell holds the main window's
// content and commands meanwhile). The first tour is not closed by hand: the main button works
// on every step and the last one completes it. A tour replayed from the menu closes with Esc or
// the window's close button. Quit stays at hand in both.
Window {
    id: window
    objectName: "onboardingWindow"

    property bool dismissible: false

    title: qsTr("Welcome to %1").arg(BrandTexts.productName)
    flags: Qt.Dialog
    width: 560
    height: 480
    minimumWidth: 560
    maximumWidth: 560
    minimumHeight: 480
    maximumHeight: 480
    color: Theme.background

    onClosing: close => {
        close.accepted = false
        if (window.dismissible && AppModel)
            AppModel.showOnboarding = false
    }

    Shortcut {
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        enabled: window.dismissible
        onActivated: window.close()
    }
    Shortcut {
        sequences: [StandardKey.Quit] // qmllint disable unqualified
        onActivated: Qt.quit()
    }

    OnboardingView {
        anchors.fill: parent
    }
}
