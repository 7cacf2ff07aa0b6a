import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// The desktop's consent to share the screen, asked once (its own dialog) before anything can
// be chosen; a refusal, a closed dialog or a failing portal is said underneath.
ColumnLayout {
    id: root
    objectName: "permission"

    required property RecorderOptionsModel options

    visible: options.needsPermission
    spacing: 10
    Text {
        Layout.fillWidth: true
        text: qsTr("Recording the screen needs the desktop's permission to share it \u2014 a one-time grant.")
        textFormat: Text.PlainText
        font: Typography.body()
        color: MenuTheme.primary
        wrapMode: Text.Wrap
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("The desktop asks which screen may be recorded; %1 keeps its answer until you forget it in Settings.").arg(BrandTexts.productName)
        textFormat: Text.PlainText
        font: Typography.caption()
        color: MenuTheme.muted
        wrapMode: Text.Wrap
    }
    Item {
        id: allow
        objectName: "allowButton"
        readonly property bool ready: !root.options.askingPermission
        Layout.preferredWidth: allowText.implicitWidth + 28
        Layout.preferredHeight: 32
        scale: allowArea.pressed && ready ? 0.82 : 1
        opacity: allowArea.pressed ? 0.55 : (ready ? 1 : 0.4)
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: MenuTheme.accent
        }
        Text {
            id: allowText
            anchors.centerIn: parent
            text: qsTr("Allow Screen Recording\u2026")
            textFormat: Text.PlainText
            font: Typography.caption()
            color: Theme.ink
        }
        MouseArea {
            id: allowArea
            anchors.fill: parent
            onClicked: if (allow.ready) root.options.requestPermission()
        }
        KeyControl {
            name: allowText.text
            controlRadius: 16
            onActivated: if (allow.ready) root.options.requestPermission()
        }
    }
    Text {
        objectName: "permissionProblem"
        Layout.fillWidth: true
        visible: text.length > 0
        text: root.options.permissionProblem
        textFormat: Text.PlainText
        font: Typography.caption()
        color: Theme.destructive
        wrapMode: Text.Wrap
    }
}
