import QtQuick
import Quorvane.UI

// Stand-in until the card lands.
Rectangle {
    id: root
    required property string itemId
    required property string title
    required property var sourceAppName
    required property var captureDate
    required property bool isFavorite
    required property string status
    required property bool isVideo
    required property string thumbnailPath
    height: 60
    radius: 8
    color: Theme.card
    Text { anchors.centerIn: parent; text: root.title; color: Theme.textPrimary }
}
