import QtQuick
import QtQuick.Layouts
import Quorvane.UI
import Quorvane.App

// One row of the tray popover: icon, title with an optional subtitle, an optional hint. It
// fades and slides into place when the popover opens, `index` × 35 ms after the first row.
Item {
    id: row

    required property int index
    required property string title
    property string subtitle: ""
    property string trailing: ""
    default property alias leading: iconSlot.data
    signal activated()

    property bool shown: false
    // The keyboard's mark is the pointer's, with a ring about it.
    readonly property bool hovering: hover.hovered || activeFocus

    // Tab, Shift+Tab and the arrows move between the rows; Space and Return choose one.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            const next = row.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (next)
                next.forceActiveFocus(event.key === Qt.Key_Down ? Qt.TabFocusReason
                                                                 : Qt.BacktabFocusReason)
        } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                   || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                row.activated()
        }
    }
    Accessible.role: Accessible.MenuItem
    Accessible.name: title
    Accessible.description: trailing !== "" ? subtitle + (subtitle !== "" ? " " : "") + trailing
                                            : subtitle
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: row.activated()

    implicitWidth: 244
    implicitHeight: content.implicitHeight + 12
    opacity: shown ? 1 : 0
    transform: Translate {
        id: slide
        objectName: "rowSlide"
        y: row.shown ? 0 : -6
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }

    Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Timer {
        interval: row.index * 35
        running: true
        onTriggered: row.shown = true
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: MenuTheme.accent
        opacity: row.hovering ? 0.18 : 0
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8 + (row.hovering ? 3 : 0)
        anchors.rightMargin: 8
        spacing: 10

        Item {
            id: iconSlot
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
            scale: row.hovering ? 1.12 : 1
            Behavior on scale { NumberAnimation { duration: 160 } }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: row.title
                color: MenuTheme.primary
                font: Typography.body()
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                color: MenuTheme.muted
                font: Typography.compactCaption()
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Text {
            visible: row.trailing !== ""
            text: row.trailing
            color: MenuTheme.muted
            font: Typography.caption()
        }
    }

    FocusRing {
        shown: row.activeFocus
        controlRadius: 8
        gap: 0
        border.color: MenuTheme.primary
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.activated() }
}
