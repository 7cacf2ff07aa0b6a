import QtQuick
import Quorvane.UI

// The library grid card. Pure presentation: the caller supplies every value (null or
// undefined for an absent optional) and adds clicks, hover and menus around it.
Item {
    id: root

    property string title
    property string subtitle
    property var image: null              // decoded thumbnail (QImage)
    property string placeholderSymbol: "photo"
    property bool isFavorite: false
    property string status: ""            // stored processing status; "" for none
    property bool isSelected: false
    property var checkbox: null           // null: none; false: empty circle; true: ticked
    property var categoryName: null
    property var tags: []
    property var snippet: null
    property var durationText: null
    // Width kept free at the bottom trailing corner, for a badge the caller lays over the card:
    // the lowest line of text ends before it.
    property real cornerReserve: 0

    function present(value) { return value !== undefined && value !== null }

    readonly property real radius: Theme.metrics.cardCornerRadius
    // The thumbnail's frame, which the image is cropped to fill.
    readonly property size thumbnailSize: Qt.size(thumbnailFrame.width, thumbnailFrame.height)
    readonly property var tagList: tags ? tags : []
    readonly property bool snippetShown: present(snippet)
    readonly property bool chipsShown: present(categoryName) || tagList.length > 0

    implicitWidth: 220
    implicitHeight: body.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title + ", " + root.subtitle

    CardShadow {
        anchors.fill: parent
        anchors.margins: -margin
        cornerRadius: root.radius
        blurRadius: Theme.shadow.cardRadius
        offsetY: Theme.shadow.cardY
        color: Theme.shadow.cardColor
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.card
    }

    Column {
        id: body
        width: root.width

        Item {
            id: thumbnailFrame
            objectName: "thumbnail"
            width: parent.width
            height: 118
            ThumbnailView {
                id: thumbnail
                anchors.fill: parent
                image: root.image
                backdrop: Theme.surfaceSecondary
                topRadius: root.radius
            }
            SymbolIcon {
                objectName: "placeholder"
                visible: !thumbnail.hasImage
                anchors.centerIn: parent
                symbol: root.placeholderSymbol
                size: 26
                color: Theme.accentSoft
            }
            VideoDurationBadge {
                objectName: "duration"
                visible: root.present(root.durationText)
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 6
                text: root.present(root.durationText) ? root.durationText : ""
            }
        }

        Column {
            id: textBlock
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 8
            bottomPadding: 8
            spacing: 3
            readonly property real innerWidth: width - leftPadding - rightPadding

            Item {
                objectName: "titleRow"
                width: textBlock.innerWidth
                // A one-line title still takes the height of two lines.
                height: Math.max(titleText.height, twoLines.implicitHeight, marks.height)
                Text {
                    id: twoLines
                    visible: false
                    text: "X\nX" // untranslated: measures two lines, never shown
                    textFormat: Text.PlainText
                    font: titleText.font
                }
                Text {
                    id: titleText
                    objectName: "title"
                    width: parent.width - 6 - (marks.width > 0 ? marks.width + 6 : 0)
                    text: root.title
                    textFormat: Text.PlainText
                    font: Typography.compactHeading()
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignTop
                }
                Row {
                    id: marks
                    anchors.right: parent.right
                    spacing: 6
                    SymbolIcon {
                        objectName: "favorite"
                        visible: root.isFavorite
                        topPadding: 2
                        symbol: "heart.fill"
                        size: 9
                        color: Theme.accentSoft
                        Accessible.name: qsTr("Favorite")
                        Accessible.ignored: !visible
                    }
                    Item {
                        visible: root.status !== ""
                        width: dot.width
                        height: dot.height + 3
                        ProcessingDot { id: dot; objectName: "status"; y: 3; status: root.status }
                    }
                }
            }
            Text {
                objectName: "subtitle"
                width: textBlock.innerWidth - (root.snippetShown || root.chipsShown ? 0 : root.cornerReserve)
                text: root.subtitle
                textFormat: Text.PlainText
                font: Typography.compactCaption()
                color: Theme.textSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Item {
                visible: root.snippetShown
                width: textBlock.innerWidth - (root.chipsShown ? 0 : root.cornerReserve)
                height: snippetText.height + 1
                SnippetText {
                    id: snippetText
                    objectName: "snippet"
                    y: 1
                    width: parent.width
                    snippet: root.present(root.snippet) ? root.snippet : ""
                }
            }
            Item {
                objectName: "chips"
                visible: root.chipsShown
                width: textBlock.innerWidth - root.cornerReserve
                height: chipRow.height + 2
                clip: true
                Row {
                    id: chipRow
                    y: 2
                    spacing: 4
                    CategoryChip {
                        visible: root.present(root.categoryName)
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.present(root.categoryName) ? root.categoryName : ""
                    }
                    Repeater {
                        model: UiRules.visibleTags(root.tagList)
                        TagChip {
                            required property string modelData
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData
                        }
                    }
                    Text {
                        objectName: "overflow"
                        visible: text !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: UiRules.tagOverflowText(root.tagList)
                        textFormat: Text.PlainText
                        font: Typography.compactCaption()
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: root.isSelected ? 2 : 1
        border.color: root.isSelected ? Theme.accent : Theme.separator
    }
    SymbolIcon {
        objectName: "checkbox"
        visible: root.present(root.checkbox)
        x: 7
        y: 7
        symbol: root.checkbox === true ? "checkmark.circle.fill" : "circle"
        size: 17
        color: root.checkbox === true ? Theme.accent : "white"
        style: Text.Outline
        styleColor: Theme.withOpacity("black", 0.4)
    }
}
