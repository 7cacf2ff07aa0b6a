import QtQuick
import Quorvane.UI
import Quorvane.App

// Lines with a lint directive are ones that Qt 6.4's qmllint cannot check:
// - unqualified: delegates and inline components here read their model's roles and this file's
//   ids by name, as QML allows; Qt 6.4's qmllint cannot see either from inside them (6.5's
//   ComponentBehavior pragma can).

// The middle column of the full window: shows the view of the current destination; with none
// selected, the Inbox.
Item {
    id: root

    // A viewer window for the item is wanted (double click on a card).
    signal openItem(string itemId)

    readonly property int kind: {
        const k = AppModel.selectionKind
        return k !== AppModel.NoSection ? k : AppModel.Inbox
    }
    readonly property string title: AppModel.selectionTitle

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: collection
        StoreCollectionView {
            section: root.kind // qmllint disable unqualified
            onOpenItem: id => root.openItem(id)
        }
    }
    Component {
        id: recentlyDeleted
        RecentlyDeletedView {}
    }
    Component {
        id: projectsOverview
        ProjectsOverviewView {}
    }
    Component {
        id: projectCollection
        ProjectCollectionView {
            projectName: AppModel.selectionProject
            onOpenItem: id => root.openItem(id)
        }
    }
    Component {
        id: categories
        CategoriesView {
            onOpenItem: id => root.openItem(id)
        }
    }
    Component {
        id: sources
        SourcesView {
            onOpenItem: id => root.openItem(id)
        }
    }
    Component {
        id: stacks
        StacksView {
            onOpenItem: id => root.openItem(id)
        }
    }
    Component {
        id: storage
        StorageView {}
    }
    readonly property var screens: ({
        [AppModel.RecentlyDeleted]: recentlyDeleted,
        [AppModel.AllProjects]: projectsOverview,
        [AppModel.Project]: projectCollection,
        [AppModel.Categories]: categories,
        [AppModel.Sources]: sources,
        [AppModel.Stacks]: stacks,
        [AppModel.Storage]: storage
    })

    // The view is rebuilt whenever the destination changes, so each section starts afresh
    // with its own query and state.
    Repeater {
        model: [root.kind]
        delegate: Loader {
            id: content
            objectName: "content"
            required property int modelData
            width: root.width // qmllint disable unqualified
            height: root.height // qmllint disable unqualified
            sourceComponent: root.screens[modelData] || collection // qmllint disable unqualified
        }
    }
}
