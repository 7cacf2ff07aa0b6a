import QtQuick
import Quorvane.UI
import Quorvane.App

// The panel's search, written straight into the shared search text.
Rectangle {
    id: root
    objectName: "panelSearchField"

    implicitHeight: searchInput.implicitHeight + 12
    radius: 8
    color: Theme.surfaceSecondary

    FocusRing {
        shown: searchInput.activeFocus
        controlRadius: parent.radius
    }

    SymbolIcon {
        id: glass
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        symbol: "magnifyingglass"
        size: 11
        color: Theme.textSecondary
    }
    TextInput {
        id: searchInput
        objectName: "panelSearchInput"
        anchors.left: glass.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        font: Typography.body()
        color: Theme.textPrimary
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Search screenshots")
        Accessible.searchEdit: true
        Accessible.focusable: true
        Accessible.focused: activeFocus
        Shortcut {
            sequence: "Ctrl+F"
            onActivated: searchInput.forceActiveFocus(Qt.ShortcutFocusReason)
        }
        text: AppModel ? AppModel.search.text : ""
        onTextEdited: if (AppModel) AppModel.search.text = text
        // Escape clears the search; an empty field passes the key on.
        Keys.onEscapePressed: function(event) {
            event.accepted = text.length > 0
            if (event.accepted && AppModel)
                AppModel.search.text = ""
        }
        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: searchInput.text.length === 0
            text: AppModel && AppModel.search.indexRebuilding
                  ? qsTr("Search is being rebuilt\u2026") : qsTr("Search screenshots")
            textFormat: Text.PlainText
            font: Typography.body()
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
}
