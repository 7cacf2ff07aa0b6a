/*
 * Checks the menu's command table without a window: which entries each menu holds, their titles
 * and shortcuts, and when an entry is enabled or checked. Each test builds a MenuCommands over a
 * fresh AppModel, the fixture's hub and, where watching matters, an ImportCoordinator. It then
 * fires entries by id through trigger and reads the effect back from the model, the stored items,
 * the recorder or the coordinator. Entry state is looked up again after each change, because a
 * CommandState is a copy taken at that moment. The hub or coordinator may be null, which stands
 * for a service that failed to start.
 */
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/state/AppModel.h"

#include "HubFixture.h"

#include <QKeySequence>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Holds what a MenuCommands points at. Tests create the MenuCommands as a local, so it is gone
// before TearDown frees these objects.
class MenuCommandsTest : public HubTest {
protected:
  void SetUp() override {
    // Cleared before anything else is built, so that whatever reads settings during set-up starts
    // from defaults and not from values an earlier test left.
    QSettings().clear();
    HubTest::SetUp();
    model = std::make_unique<AppModel>();
  }
  void TearDown() override {
    // Reverse order of creation: the coordinator was built on the base fixture's store, so it has
    // to go before HubTest::TearDown.
    coordinator.reset();
    model.reset();
    HubTest::TearDown();
  }

  // Call this before constructing MenuCommands. The tests pass coordinator.get(), which is null
  // until this has run, and a null coordinator means a menu without the watching entries.
  void makeCoordinator() {
    ImportCoordinator::Options options;
    options.libraryRoot = root();
    options.visibleFolderRoot = temp.path("Desktop");
    coordinator = std::make_unique<ImportCoordinator>(*store, std::move(options));
  }

  // An unknown id fails the test but does not stop it: the caller gets a default CommandState, so
  // the checks that follow still run and report.
  CommandState state(const MenuCommands &commands, const QString &id) {
    const std::optional<CommandState> found = commands.command(id);
    EXPECT_TRUE(found.has_value()) << id.toStdString();
    return found.value_or(CommandState());
  }

  std::unique_ptr<AppModel> model;
  std::unique_ptr<ImportCoordinator> coordinator;
};

TEST_F(MenuCommandsTest, MenusHoldTheirEntriesInOrderWithShortcuts) {
  // Needed for the full Library list: without a coordinator, pauseWatching and
  // rescanWatchedFolders are left out of it.
  makeCoordinator();
  MenuCommands commands(model.get(), hub.get(), coordinator.get());
  EXPECT_EQ(commands.entries(QStringLiteral("Screenshot")),
            QStringList({"archive", "toggleFavorite", "quickLook", "share", "copyMarkdown",
                         "enhanceWithAI", "screenshotSeparator", "moveToRecentlyDeleted"}));
  EXPECT_EQ(commands.entries(QStringLiteral("Library")),
            QStringList({"record", "librarySeparator1", "chooseScreenshotFolder", "pauseWatching",
                         "rescanWatchedFolders", "librarySeparator2", "welcomeTour"}));
  EXPECT_EQ(
      commands.entries(QStringLiteral("Window Layout")),
      QStringList({"fullWindow", "dockLeft", "dockRight", "layoutSeparator", "keepPanelInFront"}));
  EXPECT_EQ(commands.entries(QStringLiteral("View")), QStringList({"toggleInspector"}));

  // Separators have no row here. Some titles depend on state, so these are the starting ones:
  // "Hide Inspector" holds only while the inspector is visible, for instance.
  const QList<std::pair<QString, QString>> titles = {
      {"archive", "Archive"},
      {"toggleFavorite", "Toggle Favorite"},
      {"quickLook", "Quick Look"},
      {"share", "Share\u2026"},
      {"copyMarkdown", "Copy Markdown"},
      {"enhanceWithAI", "Enhance with AI"},
      {"moveToRecentlyDeleted", "Move to Recently Deleted"},
      {"record", "Record Screen\u2026"},
      {"chooseScreenshotFolder", "Choose Screenshot Folder\u2026"},
      {"pauseWatching", "Pause Watching"},
      {"rescanWatchedFolders", "Rescan Watched Folders"},
      {"welcomeTour", "Welcome Tour\u2026"},
      {"fullWindow", "Full Window"},
      {"dockLeft", "Dock Panel Left"},
      {"dockRight", "Dock Panel Right"},
      {"keepPanelInFront", "Keep Panel in Front"},
      {"toggleInspector", "Hide Inspector"}};
  for (const auto &[id, title] : titles)
    EXPECT_EQ(state(commands, id).title, title) << id.toStdString();

  // Every shortcut is a valid key sequence, and no two entries share one.
  QSet<QString> seen;
  // An entry without a shortcut, such as enhanceWithAI, must not be listed here: its empty text
  // would give an empty key sequence and fail the first check.
  for (const QString &id : commands.shortcutEntries()) {
    const QString shortcut = state(commands, id).shortcut;
    EXPECT_FALSE(QKeySequence(shortcut).isEmpty()) << id.toStdString();
    EXPECT_FALSE(seen.contains(shortcut)) << shortcut.toStdString();
    seen.insert(shortcut);
  }
  EXPECT_EQ(state(commands, "archive").shortcut, QStringLiteral("Ctrl+E"));
  EXPECT_TRUE(state(commands, "enhanceWithAI").shortcut.isEmpty());
}

TEST_F(MenuCommandsTest, NothingSelected) {
  MenuCommands commands(model.get(), hub.get(), nullptr);
  model->itemSelection()->clearSelection();
  EXPECT_FALSE(state(commands, "share").enabled);
  EXPECT_FALSE(state(commands, "enhanceWithAI").enabled);
  // Unlike share and enhanceWithAI, these stay enabled with an empty selection, because triggering
  // them can still have an effect, as the steps below show.
  for (const char *id : {"archive", "toggleFavorite", "moveToRecentlyDeleted", "quickLook"})
    EXPECT_TRUE(state(commands, id).enabled) << id;

  // Moving nothing still ends selection mode.
  const QUuid kept = addItem(QStringLiteral("Kept"));
  model->itemSelection()->setSelectionMode(true);
  commands.trigger("moveToRecentlyDeleted");
  EXPECT_FALSE(model->itemSelection()->selectionMode());
  // The item exists but was never selected, so the command must not fall back to it.
  EXPECT_FALSE(item(kept).deletedDate.has_value());

  // Quick Look without a primary item closes any preview.
  model->setPreviewItemID(kept);
  commands.trigger("quickLook");
  EXPECT_FALSE(model->previewItemID().has_value());
}

TEST_F(MenuCommandsTest, SelectionActionsReachTheItems) {
  MenuCommands commands(model.get(), hub.get(), nullptr);
  const QUuid first = addItem(QStringLiteral("First"));
  const QUuid second = addItem(QStringLiteral("Second"));
  // The third id belongs to no stored item, so the actions have to get past it and still reach the
  // other two. The second argument makes the first item the primary one, which Quick Look opens.
  model->itemSelection()->setSelectedIDs({first, second, QUuid::createUuid()}, first);

  EXPECT_TRUE(state(commands, "share").enabled);
  commands.trigger("archive");
  EXPECT_EQ(item(first).inboxState(), InboxState::archived);
  EXPECT_EQ(item(second).inboxState(), InboxState::archived);

  // Works only because archiving kept the selection. It also has to come before the move to
  // Recently Deleted, which empties it.
  commands.trigger("quickLook");
  EXPECT_EQ(model->previewItemID(), first);

  commands.trigger("moveToRecentlyDeleted");
  EXPECT_TRUE(item(first).deletedDate.has_value());
  EXPECT_TRUE(item(second).deletedDate.has_value());
  EXPECT_TRUE(model->itemSelection()->selectedIDs().isEmpty());
}

TEST_F(MenuCommandsTest, EnhanceWithAIWaitsForAConfiguredProvider) {
  MenuCommands commands(model.get(), hub.get(), nullptr);
  QList<QUuid> sent;
  commands.enhanceWithAI = [&sent](const QList<QUuid> &ids) { sent = ids; };
  const QUuid id = addItem(QStringLiteral("One"));
  model->itemSelection()->setSelectedIDs({id}, id);

  EXPECT_FALSE(state(commands, "enhanceWithAI").enabled);
  // Triggering checks the enabled state itself, so the callback is not reached even though it is
  // set and an item is selected.
  commands.trigger("enhanceWithAI");
  EXPECT_TRUE(sent.isEmpty());

  commands.setAiConfigured(true);
  EXPECT_TRUE(state(commands, "enhanceWithAI").enabled);
  commands.trigger("enhanceWithAI");
  EXPECT_EQ(sent, QList<QUuid>({id}));
}

TEST_F(MenuCommandsTest, LayoutDecidesInspectorAndKeepInFront) {
  MenuCommands commands(model.get(), hub.get(), nullptr);
  struct Case {
    const char *command;
    WindowLayout layout;
    bool inspectorEnabled;
    bool keepEnabled;
  };
  // The full window comes last on purpose: the inspector toggle after the loop is enabled only in
  // that layout.
  for (const Case &c : {Case{"dockLeft", WindowLayout::panelLeft, false, true},
                        Case{"dockRight", WindowLayout::panelRight, false, true},
                        Case{"fullWindow", WindowLayout::full, true, false}}) {
    SCOPED_TRACE(c.command);
    commands.trigger(c.command);
    EXPECT_EQ(model->docking()->layout(), c.layout);
    EXPECT_EQ(state(commands, "toggleInspector").enabled, c.inspectorEnabled);
    EXPECT_EQ(state(commands, "keepPanelInFront").enabled, c.keepEnabled);
  }

  commands.trigger("toggleInspector");
  EXPECT_FALSE(model->inspectorVisible());
  EXPECT_EQ(state(commands, "toggleInspector").title, QStringLiteral("Show Inspector"));

  // A disabled entry does nothing: keep-in-front is only for a docked panel.
  commands.trigger("keepPanelInFront");
  // Still true, its starting value, because the window is full here. Once docked, the same trigger
  // turns it off.
  EXPECT_TRUE(model->docking()->keepPanelInFront());
  commands.trigger("dockLeft");
  EXPECT_TRUE(state(commands, "keepPanelInFront").checked);
  commands.trigger("keepPanelInFront");
  EXPECT_FALSE(model->docking()->keepPanelInFront());
  EXPECT_FALSE(state(commands, "keepPanelInFront").checked);
}

TEST_F(MenuCommandsTest, RecordItemFollowsTheRecording) {
  MenuCommands commands(model.get(), hub.get(), nullptr);
  int changes = 0;
  QObject::connect(&commands, &MenuCommands::changed, [&changes] { ++changes; });
  hub->recording()->startRecording(ScreenRecorder::Target::forDisplay({}), false);
  // Recording does not start within the call, so the title is read only after the recorder reports
  // it.
  ASSERT_TRUE(spinUntil([&] { return hub->recording()->isRecording(); }));
  EXPECT_EQ(state(commands, "record").title, QStringLiteral("Stop Recording"));
  EXPECT_EQ(state(commands, "record").shortcut, QStringLiteral("Ctrl+Shift+R"));
  // At least one, since the number of notifications per start is not fixed.
  EXPECT_GE(changes, 1);
  hub->recording()->stopRecording();
  ASSERT_TRUE(spinUntil([&] { return !hub->recording()->isRecording(); }));
  EXPECT_EQ(state(commands, "record").title, QStringLiteral("Record Screen\u2026"));
  EXPECT_EQ(state(commands, "record").shortcut, QStringLiteral("Ctrl+Shift+R"));
}

TEST_F(MenuCommandsTest, StoreFailureAndCoordinatorFailure) {
  struct Case {
    const char *name;
    bool services;
  };
  // Without a hub, recording is disabled; with a hub but no coordinator, only the folder entries
  // suffer. Choosing a folder stays listed but disabled, while pause and rescan disappear.
  for (const Case &c : {Case{"store failure", false}, Case{"coordinator failure", true}}) {
    SCOPED_TRACE(c.name);
    MenuCommands commands(model.get(), c.services ? hub.get() : nullptr, nullptr);
    EXPECT_EQ(state(commands, "record").enabled, c.services);
    EXPECT_EQ(state(commands, "record").title, QStringLiteral("Record Screen\u2026"));
    EXPECT_FALSE(state(commands, "chooseScreenshotFolder").enabled);
    EXPECT_FALSE(commands.entries("Library").contains("pauseWatching"));
    EXPECT_FALSE(commands.entries("Library").contains("rescanWatchedFolders"));
    EXPECT_TRUE(state(commands, "archive").enabled);
    EXPECT_TRUE(state(commands, "welcomeTour").enabled);
    // What only changes the UI state still works.
    model->setShowOnboarding(false);
    // Both cases share one model, so the flag is reset before each trigger; otherwise the second
    // pass would find it already true.
    commands.trigger("welcomeTour");
    EXPECT_TRUE(model->showOnboarding());
  }
}

TEST_F(MenuCommandsTest, WatchingEntriesFollowTheCoordinator) {
  makeCoordinator();
  MenuCommands commands(model.get(), hub.get(), coordinator.get());
  EXPECT_TRUE(state(commands, "chooseScreenshotFolder").enabled);
  // Compared with the coordinator and not with a fixed value, so the check holds whether or not
  // watching has begun.
  EXPECT_EQ(state(commands, "rescanWatchedFolders").enabled, coordinator->isWatching());
  EXPECT_TRUE(state(commands, "pauseWatching").checkable);
  EXPECT_FALSE(state(commands, "pauseWatching").checked);

  commands.trigger("pauseWatching");
  EXPECT_TRUE(coordinator->isPaused());
  EXPECT_TRUE(state(commands, "pauseWatching").checked);
  EXPECT_FALSE(coordinator->isWatching());
  EXPECT_FALSE(state(commands, "rescanWatchedFolders").enabled);

  // The same entry resumes: a second trigger clears the pause and watching runs again, which
  // enables the rescan below.
  commands.trigger("pauseWatching");
  EXPECT_FALSE(coordinator->isPaused());
  EXPECT_TRUE(coordinator->isWatching());
  commands.trigger("rescanWatchedFolders");
  EXPECT_TRUE(coordinator->isWatching());
}

} // namespace
} // namespace quorvane::test
