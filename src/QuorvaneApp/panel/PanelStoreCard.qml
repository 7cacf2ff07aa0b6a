import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   C++ types reached through a property), so qmllint cannot find members that exist at run time.

// One item of the docked panel's list. Collapsed it shows the thumbnail, the title and where and
// when it was captured; it is expanded exactly while its item is the primary selection out of
// selection mode, and then shows the item's details, text and Markdown with their actions.
Item {
    id: root
    objectName: "panelCard"

    required property string itemId
    required property string title
    required property string sourceAppName
    required property var captureDate
    required property bool isFavorite
    required property string status
    required property bool isVideo
    required property string thumbnailPath

    readonly property bool selectionMode: AppModel ? AppModel.selectionMode : false
    readonly property bool selected: AppModel ? AppModel.selectedIDs.indexOf(itemId.toUpperCase()) >= 0 : false // qmllint disable type
    readonly property string primary: AppModel ? AppModel.primarySelectedID : ""
    readonly property bool hovering: hover.hovered
    readonly property var look: PanelCardTexts.lookFor(itemId, isFavorite, hovering, selectionMode,
                                                       primary, selected)
    readonly property bool expanded: look.expanded === true
    readonly property bool checked: look.checked === true
    readonly property real radius: Theme.metrics.cornerRadius
    // The list that scrolls this card into view when the keyboard reaches it.
    readonly property var listView: ListView.view // an ItemView, a type QML cannot name here
    // The duration text of a video ("62:05", or "Video" while it is not known); none for images.
    readonly property var durationText: isVideo ? thumb.durationText : null

    implicitWidth: 296
    implicitHeight: body.implicitHeight
    height: implicitHeight

    // One Tab stop per card: Space and Return do what a click does, the Menu key and Shift+F10
    // open its menu, also from a control of the card that has the focus.
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: sourceAppName !== "" ? title + ", " + sourceAppName : title
    Accessible.selectable: true
    Accessible.selected: expanded || checked
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: root.press()
    Keys.onPressed: event => {
        if (CommandKeys.opensItemMenu(event.key, event.modifiers)) {
            event.accepted = true
            root.openMenu(true)
        } else if (root.activeFocus && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                        || event.key === Qt.Key_Enter)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                root.press()
        }
    }
    onActiveFocusChanged: if (activeFocus) root.reveal()

    // A single click out of selection mode, and the chevron: expands this card, or collapses it
    // and empties the selection.
    function toggleExpand() {
        if (!AppModel || AppModel.selectionMode)
            return
        if (root.expanded) // out of selection mode: this card's item is the primary one
            AppModel.clearSelection()
        else
            AppModel.select(root.itemId, false)
    }

    // A card reached with Tab scrolls into view.
    function reveal() {
        const view = root.listView
        if (!view)
            return
        if (root.y < view.contentY)
            view.contentY = root.y - view.topMargin
        else if (root.y + root.height > view.contentY + view.height)
            view.contentY = Math.min(root.y - view.topMargin,
                                     root.y + root.height + view.bottomMargin - view.height)
    }

    // What a single click does: a choice in selection mode, else expanding or collapsing.
    function press() {
        if (root.selectionMode)
            AppModel.select(root.itemId, true)
        else
            root.toggleExpand()
    }

    // Opened from the keyboard it stands at the card's top-left with its first entry chosen;
    // from the pointer, at the pointer.
    function openMenu(fromKeyboard) {
        menuLoader.active = true
        const menu = menuLoader.item as ItemContextMenu
        if (!menu)
            return
        if (fromKeyboard)
            menu.openAt(root.itemId, root, Qt.point(16, 24))
        else
            menu.openFor(root.itemId)
    }

    PanelCardHoverPreview {
        id: preview
        itemId: root.itemId
    }

    PanelCardModel {
        id: card
        objectName: "cardModel"
        itemId: root.itemId
        status: root.status
        isVideo: root.isVideo
        expanded: root.expanded
    }

    ThumbnailRequest {
        id: thumb
        itemId: root.itemId
        relPath: root.thumbnailPath
        drawnSize: Qt.size(thumbnail.width, thumbnail.height)
        wantsDuration: root.isVideo
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.card
    }

    // Behind every control of the card, so theirs stay theirs.
    PanelCardClickArea {
        anchors.fill: parent
        onSingleClicked: root.press()
        onOpenRequested: {
            if (HoverPreviewController)
                HoverPreviewController.hideNow() // qmllint disable type
            if (WindowShell)
                WindowShell.openViewer(root.itemId)
        }
        onMenuRequested: root.openMenu(false)
    }

    HoverHandler {
        id: hover
        onHoveredChanged: preview.hovered(hovered, root.Window.window,
                                          root.mapToItem(null, 0, 0, root.width, root.height))
    }

    // Drag out: the file and the item's id. The services run the drag, so it outlives this
    // card when the list under the pointer changes.
    DragHandler {
        target: null
        onActiveChanged: {
            if (active) {
                if (HoverPreviewController)
                    HoverPreviewController.hideNow() // qmllint disable type
                if (ItemDrag)
                    ItemDrag.startDrag(root.itemId)
            }
        }
    }

    Column {
        id: body
        width: root.width

        PanelCardThumbnail {
            id: thumbnail
            width: parent.width
            height: root.expanded ? 190 : 148
            image: thumb.image
            radius: root.radius
            durationText: root.durationText
        }

        Column {
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 8
            bottomPadding: root.expanded ? 6 : 10
            spacing: 3

            PanelCardTitleRow {
                id: titleRow
                width: root.width - 20
                title: root.title
                status: root.status
                expanded: root.expanded
                showsHeart: root.look.titleHeart === true
                onToggleRequested: root.toggleExpand()
            }
            PanelCardSubtitle {
                width: root.width - 20
                sourceAppName: root.sourceAppName
                age: card.relativeTime(root.captureDate, card.now)
            }
        }

        Loader {
            id: details
            objectName: "details"
            width: parent.width
            active: root.expanded
            visible: active
            sourceComponent: PanelCardDetails {}
            onLoaded: {
                const shown = details.item as PanelCardDetails
                shown.model = card
                shown.durationText = Qt.binding(() => root.durationText)
            }
        }
    }

    FocusRing {
        controlRadius: root.radius
    }

    // The border, over the thumbnail's edge.
    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: root.look.accentBorder === true ? 1.5 : 1
        border.color: root.look.accentBorder === true ? Theme.accent : Theme.separator
    }

    SymbolIcon {
        objectName: "tick"
        visible: root.look.tickShown === true
        x: 7
        y: 7
        symbol: root.checked ? "checkmark.circle.fill" : "circle"
        size: 17
        color: root.checked ? Theme.accent : "white"
        style: Text.Outline
        styleColor: Theme.withOpacity("black", 0.4)
    }

    PanelCardCornerButtons {
        id: corner
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        shown: root.look.actionsVisible === true
        isFavorite: root.isFavorite
        onFavoriteToggled: card.toggleFavorite()
        onDeleteRequested: card.moveToRecentlyDeleted()
    }

    // The card's own help, while no control of it shows its own.
    ToolTip.visible: hover.hovered && !titleRow.hoveredControl && !corner.hoveredButton
    ToolTip.text: qsTr("Click for details — drag to copy into another app")
    ToolTip.delay: 1200

    Loader {
        id: menuLoader
        active: false
        sourceComponent: ItemContextMenu {
            menuModel: ContextMenuModel {}
        }
    }
}
