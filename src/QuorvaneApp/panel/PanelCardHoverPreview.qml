import QtQuick
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe the hover preview controller reached as a
//   singleton here, so qmllint cannot find members that exist at run time.

// The hover preview a panel card asks for, beside the panel away from its docked edge. It goes
// with the card: reused for another item or destroyed, the card sends no pointer exit any more.
QtObject {
    id: root

    property string itemId
    property string previewedId: ""

    function release() {
        if (previewedId !== "" && HoverPreviewController)
            HoverPreviewController.releaseItem(previewedId) // qmllint disable type
        previewedId = ""
    }
    onItemIdChanged: release()
    Component.onDestruction: release()

    // The pointer entered or left the card, which lies at frame (in the window's coordinates).
    function hovered(entered, window, frame) {
        if (!AppServices || !AppModel)
            return
        if (entered) {
            root.previewedId = root.itemId
            const placement = AppModel.docking.layout === WindowDocking.PanelRight
                    ? HoverPreviewController.BesideLeft : HoverPreviewController.BesideRight
            HoverPreviewController.scheduleItem(root.itemId, window, placement, frame) // qmllint disable type
        } else {
            HoverPreviewController.scheduleHideItem(root.itemId) // qmllint disable type
        }
    }
}
