import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// Seven steps: welcome, the watched folder, where new screenshots go, text recognition, AI,
// a test capture and the end; Back, page dots and the main button below.
Item {
    id: root
    objectName: "onboardingView"

    property alias tour: tour
    readonly property string product: BrandTexts.productName

    OnboardingState {
        id: tour
        objectName: "onboardingState"
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: tour.advance()
    }

    Item {
        id: content
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.margins: 32

        // Steps 0 and 6.
        ColumnLayout {
            objectName: "centredStep"
            visible: tour.step === 0 || tour.step >= 6
            anchors.centerIn: parent
            width: parent.width
            spacing: 16
            VornMark {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: tour.step === 0 ? 56 : 44
                Layout.preferredHeight: tour.step === 0 ? 56 : 44
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                text: tour.step === 0 ? qsTr("Your screenshots, finally organized.") : qsTr("It's already organized.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: tour.step === 0 ? Typography.displayLarge() : Typography.displayMedium()
                color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(400, parent.width)
                text: tour.step === 0
                      ? qsTr("%1 files your screenshots into one library and turns every screenshot into searchable, reusable information.").arg(root.product)
                      : tour.finishText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: Typography.body()
                color: Theme.textSecondary
            }
        }

        // Step 1: the watched folder.
        ColumnLayout {
            objectName: "folderStep"
            visible: tour.step === 1
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            StepHeader {
                title: qsTr("Where your screenshots live")
                body: qsTr("%1 made a folder on your Desktop and watches it for new screenshots. Nothing is uploaded — watching happens entirely on this computer.").arg(root.product)
            }
            Rectangle {
                visible: tour.hasImporter
                Layout.fillWidth: true
                implicitHeight: pathRow.implicitHeight + 20
                radius: 8
                color: Theme.card
                Row {
                    id: pathRow
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "folder"
                        size: 13
                        color: Theme.accent
                    }
                    Text {
                        objectName: "watchedPath"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tour.watchedPathText
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Theme.textPrimary
                    }
                }
            }
            Button {
                FocusRing {}
                visible: tour.hasImporter
                text: qsTr("Choose a Different Folder\u2026")
                onClicked: tour.chooseFolder()
            }
            RowLayout {
                visible: tour.hasImporter
                Layout.fillWidth: true
                Text {
                    objectName: "importExistingText"
                    Layout.fillWidth: true
                    text: tour.importExistingText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.body()
                    color: Theme.textPrimary
                }
                Switch {
                    objectName: "importExisting"
                    FocusRing {}
                    checked: tour.importExisting
                    onToggled: tour.importExisting = checked
                    Accessible.name: tour.importExistingText
                }
            }
            Text {
                objectName: "importExistingNote"
                visible: tour.hasImporter
                Layout.fillWidth: true
                text: tour.importExistingNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.compactCaption()
                color: Theme.textSecondary
            }
        }

        // Step 2: where new screenshots go.
        ColumnLayout {
            objectName: "destinationStep"
            visible: tour.step === 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            StepHeader {
                title: qsTr("Where new screenshots go")
                body: qsTr("Your desktop's screenshot tool decides where Print Screen captures are saved. %1 can point that at its folder so screenshots stop piling up in your Pictures folder — after import, each file is filed into a tidy year/month structure. You can change this back anytime in your screenshot tool's settings.").arg(root.product)
            }
            SymbolLabel {
                objectName: "redirectDone"
                visible: tour.destinationIsLibraryFolder
                symbol: "checkmark.circle.fill"
                text: tour.destinationText
                color: Theme.accent
            }
            Text {
                objectName: "otherFolders"
                visible: tour.destinationIsLibraryFolder && text !== ""
                Layout.fillWidth: true
                text: tour.otherFoldersText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.compactCaption()
                color: Theme.textSecondary
            }
            Button {
                objectName: "redirectButton"
                FocusRing {}
                visible: tour.canRedirect
                enabled: !tour.redirectPending
                text: qsTr("Save Screenshots into %1").arg(root.product)
                highlighted: true
                onClicked: tour.redirectScreenshots()
            }
            Text {
                visible: tour.canRedirect || !tour.destinationIsLibraryFolder
                Layout.fillWidth: true
                text: qsTr("Or skip to keep your current save location — %1 still watches and imports either way.").arg(root.product)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.compactCaption()
                color: Theme.textSecondary
            }
        }

        // Step 3: text recognition.
        ColumnLayout {
            visible: tour.step === 3
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            StepHeader {
                title: qsTr("Reads your screenshots — on this computer")
                body: qsTr("Every screenshot's text is recognized with Tesseract, on this computer, so you can search for what a screenshot says, copy its text, and turn it into Markdown. Nothing leaves your computer for any of this.")
            }
            SymbolLabel {
                symbol: "lock.laptopcomputer"
                text: qsTr("Text recognition runs locally")
            }
        }

        // Step 4: AI.
        ColumnLayout {
            visible: tour.step === 4
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            StepHeader {
                title: qsTr("Optional: AI titles and organization")
                body: qsTr("With your own API key, %1 can suggest titles, summaries, categories, and tags. Only a screenshot's recognized text is ever sent — never the image — and it's off until you turn it on in Settings.").arg(root.product)
            }
            SymbolLabel {
                symbol: "sparkles"
                text: qsTr("Off by default · your key · text only")
            }
        }

        // Step 5: a test capture.
        ColumnLayout {
            objectName: "testCaptureStep"
            visible: tour.step === 5
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            StepHeader {
                title: qsTr("Try it now")
                body: qsTr("Press Print Screen and capture any part of your screen. When your screenshot tool has saved it, the screenshot lands here automatically.")
            }
            SymbolLabel {
                objectName: "captured"
                visible: tour.captureDetected
                symbol: "checkmark.circle.fill"
                text: qsTr("Captured — it's in your Inbox")
                color: Theme.accent
                font: Typography.title()
            }
            Row {
                visible: !tour.captureDetected
                spacing: 8
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: parent.visible && tour.step === 5
                    implicitWidth: 20
                    implicitHeight: 20
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Waiting for a screenshot\u2026")
                    textFormat: Text.PlainText
                    font: Typography.body()
                    color: Theme.textSecondary
                }
            }
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: footerRow.implicitHeight + 32
        color: Theme.surfaceSecondary

        RowLayout {
            id: footerRow
            x: 24
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter

            Button {
                objectName: "backButton"
                FocusRing {}
                visible: tour.step >= 1
                flat: true
                text: qsTr("Back")
                palette.buttonText: Theme.textSecondary
                onClicked: tour.back()
            }
            Item {
                Layout.fillWidth: true
                // Holds the row's height while Back is absent.
                implicitHeight: mainButton.implicitHeight
            }
            Row {
                objectName: "pageDots"
                spacing: 5
                Repeater {
                    // One dot per step, true for the step on show.
                    model: Array.from({ length: tour.stepCount }, (_, i) => i === tour.step)
                    Rectangle {
                        required property bool modelData
                        width: 6
                        height: 6
                        radius: 3
                        color: modelData ? Theme.accent : Theme.separator
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: mainButton
                objectName: "mainButton"
                FocusRing {}
                text: tour.mainButtonTitle
                highlighted: true
                onClicked: tour.advance()
            }
        }
    }
}
