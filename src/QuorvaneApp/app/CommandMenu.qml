import QtQuick
import QtQuick.Controls
import Quorvane.App

// One of the app's menus, drawn from the command model: which entries exist is fixed at start;
// titles, enabled and checked states follow the model.
KeyedMenu {
    id: menu

    property string menuName

    title: menuName

    Component {
        id: separatorComponent
        MenuSeparator {}
    }
    Component {
        id: itemComponent
        KeyedMenuItem {
            property string commandId
            readonly property var commandState: {
                // Read in the expression: a bare statement is compiled away and the binding
                // would never see a new revision.
                return MenuCommands.revision >= 0 ? MenuCommands.state(commandId) : ({})
            }
            objectName: "command-" + commandId
            text: commandState.title || ""
            keyText: commandState.shortcutText || ""
            enabled: commandState.enabled === true
            checkable: commandState.checkable === true
            checked: commandState.checked === true
            hoverEnabled: true
            // The model decides what a check item becomes.
            onTriggered: {
                MenuCommands.trigger(commandId);
                checked = Qt.binding(() => commandState.checked === true);
            }
        }
    }

    Component.onCompleted: {
        const ids = MenuCommands.entries(menuName);
        for (let i = 0; i < ids.length; ++i) {
            const state = MenuCommands.state(ids[i]);
            if (state.separator)
                menu.addItem(separatorComponent.createObject(menu.contentItem));
            else
                menu.addItem(itemComponent.createObject(menu.contentItem, { commandId: ids[i] }));
        }
    }
}
