import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The share picker of a window: the targets the share service offers, drawn on the side of
// its anchor that the service asks for. Escape or a click outside dismisses it silently.
Popup {
    id: root
    objectName: "sharePicker"

    // The window's overlay covers the whole window, so the anchor's coordinates (the window's)
    // are this popup's as well, menu bar included.
    parent: Overlay.overlay

    readonly property SharePickerModel model: SharePickerModel {}

    readonly property point placement: root.model.open && root.parent
        ? root.model.position(Qt.size(root.implicitWidth, root.implicitHeight),
                              Qt.size(root.parent.width, root.parent.height))
        : Qt.point(0, 0)

    x: placement.x
    y: placement.y
    padding: 6
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onClosed: root.model.dismiss()

    Connections {
        target: root.model
        function onChanged() {
            if (root.model.open && !root.opened)
                root.open()
            else if (!root.model.open && root.visible)
                root.close()
        }
    }

    background: Item {
        CardShadow {
            anchors.fill: parent
            anchors.margins: -margin
            cornerRadius: 10
            blurRadius: Theme.shadow.cardRadius
            offsetY: Theme.shadow.cardY
            color: Theme.shadow.cardColor
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.card
            border.width: 1
            border.color: Theme.separator
        }
    }

    // A child rather than `contentItem`, whose deferred creation would hide this id.
    Column {
        id: list
        spacing: 0

        Repeater {
            model: root.model.targets
            delegate: SharePickerRow {}
            // Wired from here: a delegate cannot name this file's ids.
            onItemAdded: function(index, item) {
                const row = item as SharePickerRow
                row.current = Qt.binding(() => list.currentIndex === index)
                row.width = Qt.binding(() => Math.max(list.widestRow, 180))
                list.widestRow = Math.max(list.widestRow, row.contentWidth)
                row.chosen.connect(root.model.choose)
                row.entered.connect(i => list.currentIndex = i)
            }
        }

        property int currentIndex: -1
        property real widestRow: 0

        Keys.onUpPressed: currentIndex = Math.max(0, currentIndex - 1)
        Keys.onDownPressed: currentIndex = Math.min(root.model.targets.length - 1, currentIndex + 1)
        Keys.onReturnPressed: if (currentIndex >= 0) root.model.choose(root.model.targets[currentIndex].target)
        Keys.onEnterPressed: if (currentIndex >= 0) root.model.choose(root.model.targets[currentIndex].target)
    }

    onOpened: {
        list.currentIndex = -1
        list.forceActiveFocus()
    }
}
