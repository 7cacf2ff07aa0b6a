import QtQuick
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// One item in list mode: thumbnail, title, source app and live elapsed time, snippet,
// favourite mark and text-recognition dot. Selection comes from the list's clicks.
Item {
    id: root

    required property string itemId
    required property string title
    required property var sourceAppName
    required property bool hasSourceApp
    required property var captureDate
    required property bool isFavorite
    required property string status
    required property var snippet
    required property bool isVideo
    required property string thumbnailPath

    property ItemListModel listModel
    property ContextMenuModel menuModel

    // The list holds the keys: the primary item then shows the focus ring.
    property bool keyboardFocus: false

    signal clicked(string itemId, int modifiers)

    readonly property bool selected: AppModel ? AppModel.selectedIDs.indexOf(itemId) >= 0 : false // qmllint disable type

    implicitHeight: content.implicitHeight + 6 + 4

    Accessible.role: Accessible.ListItem
    Accessible.name: root.title + ", " + (root.listModel ? root.listModel.elapsed(root.captureDate, root.listModel.now) : "")
    Accessible.selectable: true
    Accessible.selected: root.selected

    FocusRing {
        shown: root.keyboardFocus && AppModel !== null && AppModel.primarySelectedID === root.itemId
        anchors.topMargin: 0
        anchors.bottomMargin: 0
        controlRadius: 6
    }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: 6
        color: root.selected ? Theme.selectionFill : "transparent"
    }

    ThumbnailRequest {
        id: thumb
        itemId: root.itemId
        relPath: root.thumbnailPath
        drawnSize: Qt.size(thumbView.width, thumbView.height)
    }

    Row {
        id: content
        x: 8
        width: parent.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            width: 44
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            ThumbnailView {
                id: thumbView
                anchors.fill: parent
                image: thumb.image
                backdrop: Theme.surfaceSecondary
                topRadius: 6
                bottomRadius: 6
            }
            SymbolIcon {
                visible: root.isVideo
                anchors.centerIn: parent
                symbol: "play.fill"
                size: 9
                font.bold: true
                color: "white"
                style: Text.Raised
                styleColor: Theme.withOpacity("black", 0.6)
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 44 - 12 - marks.width - 12
            spacing: 2
            Text {
                objectName: "rowTitle"
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                font: Typography.body()
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                spacing: 6
                Text {
                    visible: root.hasSourceApp
                    text: root.sourceAppName === undefined || root.sourceAppName === null ? "" : root.sourceAppName
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "elapsed"
                    text: root.listModel ? root.listModel.elapsed(root.captureDate, root.listModel.now) : ""
                    textFormat: Text.PlainText
                    font: Typography.caption()
                    color: Theme.textSecondary
                }
            }
            SnippetText {
                visible: root.snippet !== undefined && root.snippet !== null
                width: parent.width
                snippet: visible ? root.snippet : ""
            }
        }
        Row {
            id: marks
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolIcon {
                visible: root.isFavorite
                anchors.verticalCenter: parent.verticalCenter
                symbol: "heart.fill"
                size: 10
                color: Theme.accentSoft
            }
            ProcessingDot {
                anchors.verticalCenter: parent.verticalCenter
                status: root.status
            }
        }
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
    TapHandler {
        acceptedButtons: Qt.LeftButton
        // A press acts on the card (select, open, drag): the preview makes way at once.
        onPressedChanged: if (pressed && HoverPreviewController) HoverPreviewController.hideNow()
        onTapped: root.clicked(root.itemId, Number(point.modifiers))
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.openFor(root.itemId)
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
    // Shift+F10 or the Menu key: the menu opens under the row's title, not where the pointer is.
    function openMenuFromKeyboard() {
        menu.openAt(root.itemId, root, Qt.point(content.x + 56, root.height))
    }
}
