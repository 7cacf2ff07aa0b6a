import QtQuick
import QtQuick.Controls
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).
// - type: itemAt() returns an Item to qmllint, so the menu bar item's signal is not seen.
// - deferred-property-id: the bar's content item carries an id its height reads; Qt 6.4's
//   qmllint warns that this makes the deferred assignment immediate, which is intended here.

// The product menu with the platform's Settings and Quit, then the app's own menus. In the
// narrow docked window the titles wrap onto a second line rather than running off the edge.
MenuBar {
    id: bar

    contentHeight: titles.implicitHeight
    contentItem: Flow { // qmllint disable deferred-property-id
        id: titles
        Repeater {
            model: bar.contentModel
        }
    }

    // Qt 6.4's bar leaves a menu "open" when it closes while the pointer rests on its title
    // (Esc, an entry chosen by key): the title stays lit, hovering the next title opens that
    // menu and the click on it closes it again. Held disabled for that moment, the title no
    // longer counts as under the pointer and the bar settles as after any other close; a
    // click on the open menu's own title closes it as before.
    // A screen reader hears a title as a menu item, not another menu bar: Qt 6.4 fixes a
    // title's role in C++, so the title is left out and a stand-in of the right role, with its
    // name and its action, takes its place.
    delegate: MenuBarItem {
        id: title
        property bool justTriggered: false
        Accessible.ignored: true
        onTriggered: {
            justTriggered = true
            Qt.callLater(() => { title.justTriggered = false }) // qmllint disable type
        }
        Connections {
            target: title.menu
            function onAboutToHide() {
                if (title.justTriggered || !title.hovered || !title.highlighted)
                    return
                title.enabled = false
                Qt.callLater(() => { title.enabled = true }) // qmllint disable type
            }
        }
        Item {
            anchors.fill: parent
            Accessible.role: Accessible.MenuItem
            Accessible.name: title.text
            Accessible.focusable: true
            Accessible.focused: title.activeFocus
            Accessible.selected: title.highlighted
            Accessible.onPressAction: title.triggered()
        }
    }

    KeyedMenu {
        title: "Quorvane" // untranslated: the product's name
        KeyedMenuItem {
            objectName: "command-settings"
            text: qsTr("Settings\u2026")
            keyText: CommandKeys.text("settings")
            hoverEnabled: true
            action: Action {
                enabled: WindowShell !== null
                shortcut: CommandKeys.sequence("settings")
                onTriggered: WindowShell.openSettings()
            }
        }
        MenuSeparator {}
        KeyedMenuItem {
            keyText: CommandKeys.text("quit")
            action: Action {
                objectName: "command-quit"
                text: qsTr("Quit")
                shortcut: CommandKeys.sequence("quit")
                onTriggered: Qt.quit()
            }
        }
    }
    // F10 opens the first menu, as on other desktops; the arrows then move through the bar.
    function openFirstMenu() {
        const first = bar.itemAt(0)
        if (!first)
            return
        bar.forceActiveFocus(Qt.MenuBarFocusReason)
        first.triggered() // qmllint disable type
    }
    Shortcut {
        sequence: "F10"
        context: Qt.WindowShortcut
        onActivated: bar.openFirstMenu()
    }

    CommandMenu { menuName: "Screenshot"; title: qsTr("Screenshot") }
    CommandMenu { menuName: "Library"; title: qsTr("Library") }
    CommandMenu { menuName: "Window Layout"; title: qsTr("Window Layout") }
    CommandMenu { menuName: "View"; title: qsTr("View") }
}
