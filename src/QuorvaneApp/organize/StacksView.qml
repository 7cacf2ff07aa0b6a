import QtQuick
import QtQuick.Controls
import Quorvane.UI
import Quorvane.App

// The stacks that are not dismissed, newest first; a row opens its detail in place.
Item {
    id: root

    signal openItem(string itemId)

    StacksModel {
        id: stackList
    }

    EmptyStateView {
        objectName: "emptyStacks"
        visible: stackList.count === 0
        anchors.fill: parent
        headline: qsTr("Related screenshots, together.")
        message: qsTr("When several captures belong to one session \u2014 a long conversation, a research pass \u2014 they're suggested here as a stack. Or select screenshots and choose Stack from the selection bar.")
        systemImage: "square.stack"
    }

    ListView {
        id: list
        objectName: "stackList"
        visible: stackList.count > 0 && !stackList.detailShown
        anchors.fill: parent
        anchors.leftMargin: Theme.metrics.paddingLoose
        anchors.rightMargin: Theme.metrics.paddingLoose
        topMargin: 12
        bottomMargin: 12
        clip: true
        model: stackList
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: StackRow {}
    }

    StackDetailView {
        objectName: "detail"
        anchors.fill: parent
        visible: stackList.detailShown
        stackId: stackList.detailShown ? stackList.openedId : ""
        onBack: stackList.openedId = ""
        onOpenItem: id => root.openItem(id)
    }
}
