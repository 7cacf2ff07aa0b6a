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
    readonly property bool actionsVisible: look.actionsVisible === true
    readonly property real radius: Theme.metrics.cornerRadius
    readonly property real innerWidth: width - 20
    // The duration text of a video ("62:05", or "Video" while it is not known); none for images.
    readonly property var durationText: isVideo ? thumb.durationText : null

    implicitWidth: 296
    implicitHeight: body.implicitHeight
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: title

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

    // The preview this card asked for goes with the card: reused for another item or destroyed,
    // it sends no pointer exit any more.
    property string previewedId: ""
    function releasePreview() {
        if (previewedId !== "" && HoverPreviewController)
            HoverPreviewController.releaseItem(previewedId) // qmllint disable type
        previewedId = ""
    }
    onItemIdChanged: releasePreview()
    Component.onDestruction: releasePreview()

    function fileHovered(entered) {
        if (!AppServices || !AppModel)
            return
        if (entered) {
            root.previewedId = root.itemId
            const placement = AppModel.layout === AppModel.PanelRight
                    ? HoverPreviewController.BesideLeft : HoverPreviewController.BesideRight
            HoverPreviewController.scheduleItem(root.itemId, root.Window.window, placement, // qmllint disable type
                                               root.mapToItem(null, 0, 0, root.width, root.height))
        } else {
            HoverPreviewController.scheduleHideItem(root.itemId) // qmllint disable type
        }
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

    // Clicks: a double click opens the viewer and does not also run the single click, which
    // waits the double-click interval. Behind every control of the card, so theirs stay theirs.
    SingleClickTimer {
        id: singleClick
        onTriggered: {
            if (root.selectionMode)
                AppModel.select(root.itemId, true)
            else
                root.toggleExpand()
        }
    }
    MouseArea {
        id: clicks
        objectName: "cardArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                menuLoader.active = true
                const menu = menuLoader.item as ItemContextMenu
                if (menu)
                    menu.openFor(root.itemId)
                return
            }
            singleClick.restart()
        }
        onDoubleClicked: mouse => {
            if (mouse.button !== Qt.LeftButton)
                return
            singleClick.stop()
            if (HoverPreviewController)
                HoverPreviewController.hideNow() // qmllint disable type
            if (WindowShell)
                WindowShell.openViewer(root.itemId)
        }
    }

    HoverHandler {
        id: hover
        onHoveredChanged: root.fileHovered(hovered)
    }

    // Drag out: the file and the item's id. The services run the drag, so it outlives this
    // card when the list under the pointer changes.
    DragHandler {
        target: null
        onActiveChanged: {
            if (active) {
                if (HoverPreviewController)
                    HoverPreviewController.hideNow() // qmllint disable type
                if (AppServices)
                    AppServices.startDrag(root.itemId)
            }
        }
    }

    Column {
        id: body
        width: root.width

        // Thumbnail, with the video's length.
        Item {
            objectName: "thumbnail"
            width: parent.width
            height: root.expanded ? 190 : 148
            clip: true
            ThumbnailView {
                id: thumbnail
                anchors.fill: parent
                image: thumb.image
                backdrop: Theme.surfaceSecondary
                topRadius: root.radius
            }
            SymbolIcon {
                objectName: "placeholder"
                visible: !thumbnail.hasImage
                anchors.centerIn: parent
                symbol: "photo"
                size: 24
                font.weight: Font.Light
                color: Theme.accentSoft
            }
            VideoDurationBadge {
                objectName: "durationBadge"
                visible: root.durationText !== null
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 6
                text: root.durationText !== null ? root.durationText : ""
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        Column {
            id: textBlock
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 8
            bottomPadding: root.expanded ? 6 : 10
            spacing: 3

            Item {
                objectName: "titleRow"
                width: root.innerWidth
                height: Math.max(titleText.height, marks.height)
                Text {
                    id: titleText
                    objectName: "title"
                    width: parent.width - marks.width - 6
                    text: root.title
                    textFormat: Text.PlainText
                    font: Typography.compactHeading()
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: root.expanded ? 1000 : 2
                    elide: Text.ElideRight
                }
                Row {
                    id: marks
                    anchors.right: parent.right
                    spacing: 6
                    SymbolIcon {
                        objectName: "titleHeart"
                        visible: root.look.titleHeart === true
                        topPadding: 2
                        symbol: "heart.fill"
                        size: 9
                        color: Theme.accentSoft
                        Accessible.name: qsTr("Favorite")
                    }
                    Item {
                        objectName: "statusPip"
                        visible: root.status === "running" || root.status === "failed"
                        width: 14
                        height: 16
                        ToolTip.visible: pipHover.hovered
                        ToolTip.text: PanelCardTexts.statusPipHelpFor(root.status)
                        ToolTip.delay: 700
                        HoverHandler { id: pipHover }
                        BusyIndicator {
                            visible: root.status === "running"
                            running: visible
                            y: 1
                            width: 14
                            height: 14
                            padding: 0
                            palette.dark: Theme.textSecondary
                            palette.text: Theme.textSecondary
                        }
                        SymbolIcon {
                            visible: root.status === "failed"
                            anchors.horizontalCenter: parent.horizontalCenter
                            topPadding: 2
                            symbol: "exclamationmark.triangle.fill"
                            size: 8
                            color: Theme.destructive
                        }
                    }
                    PressableIcon {
                        id: chevron
                        objectName: "chevron"
                        y: 1
                        width: 22
                        height: 22
                        help: PanelCardTexts.chevronHelp(root.expanded)
                        Accessible.name: PanelCardTexts.chevronLabel(root.expanded)
                        onClicked: root.toggleExpand()
                        HoverHandler { id: chevronHover }
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: chevronHover.hovered ? Theme.surfaceSecondary : "transparent"
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            symbol: "chevron.down"
                            size: 10
                            font.weight: Font.DemiBold
                            color: chevronHover.hovered ? Theme.accent : Theme.textSecondary
                            rotation: root.expanded ? 180 : 0
                            Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        }
                    }
                }
            }

            Row {
                objectName: "subtitle"
                width: root.innerWidth
                spacing: 5
                Text {
                    id: appName
                    objectName: "sourceApp"
                    visible: root.sourceAppName !== ""
                    width: Math.min(implicitWidth, root.innerWidth - sep.width - age.width - 10)
                    text: root.sourceAppName
                    textFormat: Text.PlainText
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: sep
                    visible: appName.visible
                    text: "·"
                    textFormat: Text.PlainText
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                }
                Text {
                    id: age
                    objectName: "age"
                    text: card.relativeTime(root.captureDate, card.now)
                    textFormat: Text.PlainText
                    font: Typography.compactCaption()
                    color: Theme.textSecondary
                    maximumLineCount: 1
                }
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

    Row {
        id: corner
        objectName: "cornerButtons"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        spacing: 6
        readonly property bool hoveredButton: favoriteButton.hovered || deleteButton.hovered
        opacity: root.actionsVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }

        PanelCornerButton {
            id: favoriteButton
            objectName: "favoriteButton"
            symbol: root.isFavorite ? "heart.fill" : "heart"
            tint: root.isFavorite ? Theme.accentSoft : "white"
            help: PanelCardTexts.favoriteHelp(root.isFavorite)
            onClicked: card.toggleFavorite()
        }
        PanelCornerButton {
            id: deleteButton
            objectName: "deleteButton"
            symbol: "trash"
            tint: "white"
            help: qsTr("Move to Recently Deleted")
            onClicked: card.moveToRecentlyDeleted()
        }
    }

    // The card's own help, while no control of it shows its own.
    ToolTip.visible: hover.hovered && !chevronHover.hovered && !pipHover.hovered
                     && !corner.hoveredButton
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
