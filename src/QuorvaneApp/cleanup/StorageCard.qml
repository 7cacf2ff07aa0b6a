import QtQuick
import Quorvane.UI

// The card behind the storage screen's blocks: card fill, separator border, 12 of inset.
Rectangle {
    id: root

    default property alias content: inner.data

    implicitHeight: inner.implicitHeight + 24
    radius: Theme.metrics.cornerRadius
    color: Theme.card
    border.width: 1
    border.color: Theme.separator

    Column {
        id: inner
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10
    }
}
