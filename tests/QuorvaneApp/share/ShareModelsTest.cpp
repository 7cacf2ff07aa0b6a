/*
 * Checks the places sharing can be started from: the share button, the Share submenu, the context
 * menu, the share command and the picker. They all work through the hub's sharing service. A test
 * adds items to the hub, selects them in the AppModel where the starting point goes by the
 * selection, triggers the share, and then looks at the service's current picker, the files shown
 * on the fake desktop, the chosen folder or the banner. Copies are made asynchronously, so results
 * are waited for.
 */
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/share/SharePickerModel.h"
#include "QuorvaneApp/shared/ContextMenuModel.h"
#include "QuorvaneApp/shared/ShareButtonState.h"
#include "QuorvaneApp/shared/ShareMenu.h"
#include "QuorvaneApp/state/AppModel.h"

#include "HubFixture.h"

#include <QSettings>
#include <QVariantList>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Target = ScreenshotShareService::Target;

// Adds a window and an AppModel to the hub fixture. The model is declared after the window, so it
// is destroyed first and does not outlive the window it is attached to.
class ShareModelsTest : public HubTest {
protected:
  void SetUp() override {
    // Stored application settings could carry over from an earlier test, so they are cleared
    // before the hub is set up and the model is attached.
    QSettings().clear();
    HubTest::SetUp();
    // A fixed size, because the share command derives its anchor from the window's width.
    window.resize(900, 600);
    model.attach(&window);
  }

  // Adds an item and then deletes its image file, leaving the record: an item that can still be
  // selected but has nothing to share.
  QUuid gone(const QString &title) {
    const QUuid id = addItem(title);
    QFile::remove(root() + "/" + item(id).managedRelPath);
    return id;
  }

  // An entry without a "children" list gives an empty result, the same as one whose list is empty.
  static QStringList childNames(const QVariantMap &entry) {
    QStringList names;
    for (const QVariant &child : entry.value("children").toList())
      names << child.toMap().value("name").toString();
    return names;
  }

  QWindow window;
  AppModel model;
};

// A docked panel opens the picker on the side facing away from its own screen edge, the full
// window opens it below. Both the plain mapping and the model after a layout change are checked.
TEST_F(ShareModelsTest, ShareEdgeFollowsTheLayout) {
  struct Case {
    WindowLayout layout;
    Qt::Edge edge;
  };
  for (const Case &c :
       {Case{WindowLayout::full, Qt::BottomEdge}, Case{WindowLayout::panelLeft, Qt::RightEdge},
        Case{WindowLayout::panelRight, Qt::LeftEdge}}) {
    EXPECT_EQ(AppModel::shareEdgeFor(c.layout), c.edge);
    model.apply(c.layout, false);
    EXPECT_EQ(model.shareEdge(), c.edge);
  }
}

TEST_F(ShareModelsTest, ButtonTextsForNoneOneAndTwo) {
  struct Case {
    int count;
    const char *help;
    const char *value;
  };
  for (const Case &c : {Case{0, "Select screenshots to share", "No screenshots selected"},
                        Case{1, "Share 1 screenshot", "1 selected"},
                        Case{2, "Share 2 screenshots", "2 selected"}}) {
    EXPECT_EQ(ShareButtonState::helpTextFor(c.count), c.help);
    EXPECT_EQ(ShareButtonState::accessibleValueFor(c.count), c.value);
  }

  ShareButtonState button;
  button.wiring().setAppModel(&model);
  button.wiring().setServices(hub.get());
  EXPECT_EQ(button.accessibleHint(), "Opens the share menu");
  EXPECT_EQ(button.count(), 0);
  button.share(QRectF(10, 10, 40, 20)); // nothing selected: nothing opens
  EXPECT_FALSE(hub->sharing()->currentPicker());

  const QUuid a = addItem("A");
  const QUuid b = addItem("B");
  // The button is already wired, so its count and texts must follow this selection without further
  // calls.
  model.setSelectedIDs({a, b}, a);
  EXPECT_EQ(button.helpText(), "Share 2 screenshots");
  // Docked right, the picker opens away from the screen edge, at the button.
  model.apply(WindowLayout::panelRight, false);
  button.share(QRectF(100, 500, 40, 24));
  ASSERT_TRUE(hub->sharing()->currentPicker());
  EXPECT_EQ(hub->sharing()->currentPicker()->anchor, QRectF(100, 500, 40, 24));
  EXPECT_EQ(hub->sharing()->currentPicker()->edge, Qt::LeftEdge);
  EXPECT_EQ(hub->sharing()->currentPicker()->candidates.size(), 2);

  // Without services the button does nothing.
  hub->sharing()->choose(std::nullopt);
  button.wiring().setServices(nullptr);
  button.share(QRectF(100, 500, 40, 24));
  // The earlier picker was closed with choose(std::nullopt), so one found here could only come
  // from the press without services.
  EXPECT_FALSE(hub->sharing()->currentPicker());
}

TEST_F(ShareModelsTest, ShareMenuOverMissingFilesIsADisabledEntryAndSaysNothing) {
  const QUuid a = gone("A");
  const QUuid b = gone("B");
  const QVariantMap disabled = ShareMenu::entry(*hub, {a, b});
  EXPECT_EQ(disabled.value("label").toString(), "Share");
  // The fallback is true, so this passes only if the entry itself says it is disabled; an entry
  // lacking the value would fail.
  EXPECT_FALSE(disabled.value("enabled", true).toBool());
  EXPECT_TRUE(childNames(disabled).isEmpty());
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());

  const QUuid c = addItem("C");
  EXPECT_EQ(childNames(ShareMenu::entry(*hub, {c})),
            (QStringList{"Copy", "Email\u2026", "Open With\u2026", "Show in File Manager",
                         "Save Copies To\u2026"}));
  // One item with its file present is enough to keep the entry enabled.
  EXPECT_TRUE(ShareMenu::entry(*hub, {a, c}).value("enabled", true).toBool());
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());
}

TEST_F(ShareModelsTest, ContextMenuCarriesTheShareSubmenuForItsTargets) {
  const QUuid a = addItem("A");
  const QUuid b = addItem("B");
  const QUuid lost = gone("Lost");
  ContextMenuModel menu;
  menu.wiring().setAppModel(&model);
  menu.wiring().setServices(hub.get());
  // Builds the menu anew for the given item and picks out its share entry by key. An empty map
  // means the menu has none.
  const auto shareEntry = [&](const QUuid &id) {
    for (const QVariant &entry : menu.entries(uuidString(id))) {
      if (entry.toMap().value("key") == "share")
        return entry.toMap();
    }
    return QVariantMap();
  };
  // Two selected items share together: no "Open With…".
  model.setSelectedIDs({a, b}, a);
  EXPECT_EQ(childNames(shareEntry(a)),
            (QStringList{"Copy", "Email…", "Show in File Manager", "Save Copies To…"}));
  // The target travels as its number in text form. The item clicked belongs to the selection, so
  // both selected items are shared, hence two files below.
  menu.trigger(uuidString(a), "share", QString::number(int(Target::showInFileManager)));
  ASSERT_TRUE(spinUntil([&] { return desktop->shown.size() == 2; }, 10000));
  // What the file manager gets are copies outside the library's root, not the managed originals.
  for (const QUrl &url : desktop->shown)
    EXPECT_FALSE(url.toLocalFile().startsWith(root())) << url.toLocalFile().toStdString();

  // A missing item alone: a disabled entry, no message.
  const QVariantMap disabled = shareEntry(lost);
  EXPECT_EQ(disabled.value("label").toString(), "Share");
  // The other two items are still selected, but a menu on an item outside the selection goes by
  // that item alone.
  EXPECT_FALSE(disabled.value("enabled", true).toBool());
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());
}

TEST_F(ShareModelsTest, ShareMenuTargetsShareStagedCopies) {
  const QUuid a = addItem("A");
  const QUuid b = gone("B");
  // One of the two files is missing: the other is still shared, and the banner says that some were
  // left out.
  ShareMenu::perform(*hub, {a, b}, int(Target::showInFileManager));
  ASSERT_TRUE(spinUntil([&] { return !desktop->shown.isEmpty(); }, 10000));
  ASSERT_EQ(desktop->shown.size(), 1);
  EXPECT_FALSE(desktop->shown.first().toLocalFile().startsWith(root()));
  EXPECT_EQ(hub->banner().transientMessageText(), ScreenshotShareService::kPartlyMissing());

  // Save Copies To… asks for the folder; a cancelled question copies nothing.
  const QString folder = temp.path("Chosen");
  QDir().mkpath(folder);
  ShareMenu::perform(*hub, {a}, int(Target::saveCopies),
                     [] { return QtFuture::makeReadyFuture(std::optional<QString>()); });
  spinFor(200); // a copy made anyway would be there by now
  EXPECT_TRUE(QDir(folder).isEmpty());
  // The same request with a folder as the answer does copy, which shows that the empty folder
  // above was due to the cancelled question.
  ShareMenu::perform(*hub, {a}, int(Target::saveCopies), [folder] {
    return QtFuture::makeReadyFuture(std::optional<QString>(folder));
  });
  EXPECT_TRUE(spinUntil([&] { return !QDir(folder).isEmpty(); }, 10000));
}

TEST_F(ShareModelsTest, PickerPlacementStaysInsideTheWindow) {
  const QSizeF popup(200, 160);
  const QSizeF win(900, 600);
  const qreal g = SharePickerModel::kGap;
  struct Case {
    QRectF anchor;
    Qt::Edge edge;
    QPointF at;
  };
  // Below or above, the popup is centred on the anchor: 400 + 20 - 100 gives x 320. To the left or
  // right its top lines up with the anchor's, so y stays 100. The gap lies between the anchor and
  // the popup's nearer side.
  for (const Case &c : {
           Case{QRectF(400, 100, 40, 20), Qt::BottomEdge, {320, 120 + g}},
           Case{QRectF(400, 300, 40, 20), Qt::TopEdge, {320, 300 - g - 160}},
           Case{QRectF(20, 100, 40, 20), Qt::RightEdge, {60 + g, 100}},
           Case{QRectF(700, 100, 40, 20), Qt::LeftEdge, {700 - g - 200, 100}},
           // No room on the preferred side: the opposite one, not over the anchor.
           Case{QRectF(400, 560, 40, 20), Qt::BottomEdge, {320, 560 - g - 160}},
           Case{QRectF(860, 100, 10, 10), Qt::RightEdge, {860 - g - 200, 100}},
           // Room on neither side: kept inside the window.
           Case{QRectF(400, 100, 40, 400), Qt::BottomEdge, {320, 600 - g - 160}},
           Case{QRectF(0, 0, 900, 10), Qt::LeftEdge, {g, g}},
       }) {
    // With the anchor ending at 580, a popup 160 high does not fit below in a window of 600, so it
    // goes above. An anchor from 100 to 500 leaves room on neither side, so y is held at 600 - gap
    // - 160, even though that covers the anchor.
    EXPECT_EQ(SharePickerModel::placement(c.anchor, c.edge, popup, win), c.at);
  }
}

TEST_F(ShareModelsTest, ShareCommandOpensThePickerNearTheTopOfTheFullWindow) {
  MenuCommands commands(&model, hub.get(), nullptr);
  SharePickerModel picker;
  // The picker has to be wired before the command runs, as it learns of the request through the
  // hub.
  picker.wiring().setServices(hub.get());
  const QUuid a = addItem("A");
  model.setSelectedIDs({a}, a);
  ASSERT_TRUE(commands.command("share")->enabled);
  commands.trigger("share");
  ASSERT_TRUE(picker.isOpen());
  EXPECT_EQ(picker.edge(), int(Qt::BottomEdge));
  // The window is 900 wide, so the middle is 450 and the anchor is a 2 by 2 square at (449, 38),
  // ending at y 40.
  const qreal midX = window.width() / 2.0;
  EXPECT_EQ(picker.anchor(), QRectF(midX - 1, 38, 2, 2));
  // Opening below that anchor, the whole picker fits in the window without being moved.
  const QSizeF popup(200, 180);
  // Centred under that anchor, a popup 200 wide starts at x 350, and its top is one gap below 40.
  const QPointF at =
      SharePickerModel::placement(picker.anchor(), Qt::BottomEdge, popup, QSizeF(window.size()));
  EXPECT_EQ(at, QPointF(midX - 100, 40 + SharePickerModel::kGap));
  EXPECT_EQ(picker.targets().size(), 5);

  // Dismissing the view must also end the request in the sharing service, or the hub would still
  // hold a picker that nobody sees.
  picker.dismiss();
  EXPECT_FALSE(picker.isOpen());
  EXPECT_FALSE(hub->sharing()->currentPicker());
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());
}

TEST_F(ShareModelsTest, SaveCopiesFromThePickerAsksForAFolder) {
  SharePickerModel picker;
  picker.wiring().setServices(hub.get());
  // Filled anew each time the picker asks for a folder, so the test decides when and how the
  // dialog is answered.
  std::shared_ptr<QPromise<std::optional<QString>>> question;
  picker.chooseFolder = [&question] {
    question = std::make_shared<QPromise<std::optional<QString>>>();
    question->start();
    return question->future();
  };
  const QUuid a = addItem("A");
  // The request is made directly at the service with an empty anchor, since this test does not
  // look at placement.
  ASSERT_TRUE(hub->sharing()->presentPicker(hub->itemActions().shareCandidates(hub->items({a})),
                                            &window, QRectF(), Qt::BottomEdge));
  picker.choose(int(Target::saveCopies));
  ASSERT_TRUE(question);
  EXPECT_FALSE(picker.isOpen()); // hidden while the dialog asks
  // Hidden is not the same as closed: the service keeps the request, and with it the items to
  // copy, until the folder is known.
  EXPECT_TRUE(hub->sharing()->currentPicker());
  const QString folder = temp.path("Copies");
  QDir().mkpath(folder);
  question->addResult(std::optional<QString>(folder));
  question->finish();
  EXPECT_TRUE(spinUntil([&] { return !QDir(folder).isEmpty(); }, 10000));
  EXPECT_FALSE(hub->sharing()->currentPicker());

  // Cancelling the folder dialog dismisses the picker without a word.
  ASSERT_TRUE(hub->sharing()->presentPicker(hub->itemActions().shareCandidates(hub->items({a})),
                                            &window, QRectF(), Qt::BottomEdge));
  // This call replaces the finished promise with a new one, so the answer below belongs to the
  // second question.
  picker.choose(int(Target::saveCopies));
  question->addResult(std::optional<QString>());
  question->finish();
  // An answer without a folder ends the request too, so waiting for the picker to go is enough
  // before the banner is checked.
  EXPECT_TRUE(spinUntil([&] { return !hub->sharing()->currentPicker(); }, 5000));
  EXPECT_TRUE(hub->banner().transientMessageText().isEmpty());
}

} // namespace
} // namespace quorvane::test
