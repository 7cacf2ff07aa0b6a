import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// The grid cell of one item: the card with hover, click selection, double click to open, the
// trash button, the stack badge, drag out and the item context menu.
Item {
    id: root

    property var item: ({})
    property ItemListModel listModel
    property ContextMenuModel menuModel

    // The collection holds the keys: the primary item then shows the focus ring.
    property bool keyboardFocus: false

    signal openItem(string itemId)

    readonly property string itemId: item.itemId || ""
    readonly property bool selected: AppModel ? AppModel.selectedIDs.indexOf(itemId) >= 0 : false // qmllint disable type
    readonly property bool selectionMode: AppModel ? AppModel.selectionMode : false
    property bool hovering: hover.hovered

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight
    height: card.implicitHeight

    Accessible.role: Accessible.ListItem
    Accessible.name: card.title + ", " + card.subtitle
    Accessible.selectable: true
    Accessible.selected: root.selected
    Accessible.onPressAction: root.openItem(root.itemId)

    FocusRing {
        control: card
        shown: root.keyboardFocus && AppModel !== null && AppModel.primarySelectedID === root.itemId
        controlRadius: Theme.metrics.cardCornerRadius
    }

    ThumbnailRequest {
        id: thumb
        itemId: root.itemId
        relPath: root.item.thumbnailPath || ""
        drawnSize: card.thumbnailSize
        wantsDuration: !!root.item.isVideo
    }

    ScreenshotGridCard {
        id: card
        objectName: "card"
        width: root.width
        title: root.item.title || ""
        subtitle: root.listModel ? root.listModel.subtitle(root.item.sourceAppName, root.item.captureDate, root.listModel.now) : ""
        image: thumb.image
        placeholderSymbol: "photo"
        isFavorite: !!root.item.isFavorite
        status: root.item.status || ""
        isSelected: !root.selectionMode && root.selected
        checkbox: root.selectionMode ? root.selected : null
        categoryName: root.item.categoryName === undefined ? null : root.item.categoryName
        tags: root.item.tags || []
        snippet: root.item.snippet === undefined ? null : root.item.snippet
        durationText: root.item.isVideo ? thumb.durationText : null
        cornerReserve: stackBadge.visible ? stackBadge.width + 4 : 0
    }

    SymbolIcon {
        id: stackBadge
        objectName: "stackBadge"
        visible: !!root.item.inStack
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        symbol: "square.stack.fill"
        size: 9
        color: Theme.accentSoft
        ToolTip.visible: stackHover.hovered
        ToolTip.text: qsTr("Part of a stack")
        HoverHandler { id: stackHover }
    }

    // The preview this card asked for goes with the card: reused for another item or destroyed,
    // it sends no pointer exit any more.
    property string previewedId: ""
    function releasePreview() {
        if (previewedId !== "" && HoverPreviewController)
            HoverPreviewController.releaseItem(previewedId)
        previewedId = ""
    }
    onItemIdChanged: releasePreview()
    Component.onDestruction: releasePreview()

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (!AppServices || !AppModel)
                return
            if (hovered) {
                root.previewedId = root.itemId
                HoverPreviewController.scheduleItem(root.itemId, root.Window.window,
                                                   HoverPreviewController.Centered,
                                                   root.mapToItem(null, 0, 0, root.width, root.height))
            } else {
                HoverPreviewController.scheduleHideItem(root.itemId)
            }
        }
    }

    // A double click opens the item and does not also run the single click's selection.
    SingleClickTimer {
        id: singleClick
        property int modifiers: 0
        onTriggered: AppModel.handleCardClick(root.itemId, modifiers)
    }
    TapHandler {
        id: tap
        acceptedButtons: Qt.LeftButton
        // A press acts on the card (select, open, drag): the preview makes way at once.
        onPressedChanged: if (pressed && HoverPreviewController) HoverPreviewController.hideNow()
        onTapped: (eventPoint, button) => {
            if (trash.visible && trash.contains(trash.mapFromItem(root, eventPoint.position)))
                return
            if (tapCount >= 2) {
                singleClick.stop()
                HoverPreviewController.hideNow()
                root.openItem(root.itemId)
            } else {
                singleClick.modifiers = point.modifiers
                singleClick.restart()
            }
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.openFor(root.itemId)
    }

    // Trash: consumes its own click, so the card under it does not also select.
    Item {
        id: trash
        objectName: "trashButton"
        visible: root.hovering && !root.selectionMode
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 24
        height: 24
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.withOpacity("black", 0.55)
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "trash"
            size: 11
            color: "white"
        }
        ToolTip.visible: trashArea.containsMouse
        ToolTip.text: qsTr("Move to Recently Deleted")
        ToolTip.delay: 700
        MouseArea {
            id: trashArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.menuModel.moveToTrash(root.itemId)
        }
    }

    // Drag out: the file and the item's id. The services run the drag, so it outlives this
    // card when the content under the pointer changes (the rail opens Projects mid-drag).
    DragHandler {
        target: null
        onActiveChanged: {
            if (active) {
                HoverPreviewController.hideNow()
                if (ItemDrag)
                    ItemDrag.startDrag(root.itemId)
            }
        }
    }

    ItemMenuLoader {
        id: menu
        menuModel: root.menuModel
    }
    // Shift+F10 or the Menu key: the menu opens over the card, not where the pointer is.
    function openMenuFromKeyboard() {
        menu.openAt(root.itemId, root, Qt.point(root.width / 2, root.height / 2))
    }

}
