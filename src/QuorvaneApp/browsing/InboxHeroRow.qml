import QtQuick
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - type: Qt 6.4's qmltypes do not describe some types fully (QStringList methods, StyleHints,
//   Qt.callLater, DialogButtonBox roles, a Loader's item, C++ types reached through a
//   property), so qmllint cannot find members that exist at run time.

// The two stat cards above the inbox grid; one above the other when the column is narrow.
Item {
    id: root

    readonly property real gap: Theme.metrics.gridSpacing
    readonly property bool sideBySide: width >= 2 * 300 + gap
    height: sideBySide ? Math.max(first.implicitHeight, second.implicitHeight)
                       : first.implicitHeight + gap + second.implicitHeight

    InboxStats {
        id: stats
    }

    StatCard {
        id: first
        objectName: "libraryCard"
        kind: "forest"
        width: root.sideBySide ? (root.width - root.gap) / 2 : root.width
        height: root.sideBySide ? root.height : implicitHeight
        eyebrow: qsTr("Screenshots organized")
        number: stats.libraryNumber
        subtitle: qsTr("Your searchable second brain keeps growing — automatically.")
        chips: stats.libraryChips
    }
    StatCard {
        id: second
        objectName: "inboxCard"
        kind: "sand"
        x: root.sideBySide ? first.width + root.gap : 0
        y: root.sideBySide ? 0 : first.height + root.gap
        width: first.width
        height: root.sideBySide ? root.height : implicitHeight
        eyebrow: qsTr("New to organize")
        number: stats.inboxNumber
        subtitle: stats.inboxSubtitle
        chips: stats.inboxChips
    }

    HoverHandler {
        onHoveredChanged: if (hovered && HoverPreviewController) HoverPreviewController.hideNow() // qmllint disable type
    }
}
