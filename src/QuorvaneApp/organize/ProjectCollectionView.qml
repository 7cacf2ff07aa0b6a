import QtQuick
import Quorvane.App

// The live items of one project, by its exact name.
Item {
    id: root

    property string projectName

    signal openItem(string itemId)

    FilteredItemsModel {
        id: items
        filter: FilteredItemsModel.ByProject
        value: root.projectName
        active: true
    }
    FilteredGrid {
        anchors.fill: parent
        listModel: items
        emptyHeadline: root.projectName
        // Read through `value` so the hint follows another project.
        emptyMessage: items.value !== undefined ? items.projectHint() : ""
        onOpenItem: id => root.openItem(id)
    }
}
