/*
 * Runs the context menu and the Recently Deleted list against a real store and service hub. The
 * tests follow the menu's own path: entries() builds the menu for the clicked id, trigger()
 * carries out one entry by its key, and the outcome is read back from the repositories, the
 * selection or the banner. Whether an action covers the whole selection depends on the clicked
 * item being part of it. The models need their wiring set before use, and the hub must be gone
 * before the base fixture takes down its store.
 */
#include "QuorvaneApp/shared/ContextMenuModel.h"
#include "QuorvaneApp/browsing/RecentlyDeletedModel.h"
#include "QuorvaneApp/services/AppServices.h"

#include "BrowsingFixture.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/Uuid.h"

#include "EventLoop.h"
#include "ReadOnlyStore.h"
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace quorvane;

namespace {

// Keeps the tests from opening a file manager or mail program. The files to reveal are added up
// over all calls, so the size of shown counts each one since the start of the test.
struct QuietDesktop : DesktopShare {
  QList<QUrl> shown;
  bool copyToClipboard(const QList<QUrl> &, const std::optional<QImage> &) override { return true; }
  bool composeEmail(const QList<QUrl> &) override { return true; }
  bool openWith(const QUrl &) override { return true; }
  bool showInFileManager(const QList<QUrl> &files) override {
    shown += files;
    return true;
  }
};

// The menu and Recently Deleted on a real service hub.
class ServicesBrowsingTest : public test::BrowsingTest {
protected:
  void SetUp() override {
    // Must come first: the temporary folder and the store used below belong to the base fixture.
    BrowsingTest::SetUp();
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    auto desktop = std::make_unique<QuietDesktop>();
    // Borrowed pointer; the object itself moves on into the hub's options in the next line.
    desktop_ = desktop.get();
    options.desktop = std::move(desktop);
    hub = std::make_unique<AppServices>(*store, std::move(options));
    QElapsedTimer timer;
    timer.start();
    // Startup needs the event loop, so events are handled in slices of up to 10 ms until it is
    // done or 20 seconds have passed.
    while (!hub->startupFinished().isFinished() && timer.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    menu.wiring().setAppModel(&app);
    menu.wiring().setServices(hub.get());
  }
  void TearDown() override {
    // The hub was built on a reference to the store, so it goes before the base fixture cleans up.
    hub.reset();
    BrowsingTest::TearDown();
  }

  // Returns the first entry with this key, or an empty map. Asking an empty map for "children"
  // gives an empty list, so a missing entry fails on a count instead of crashing.
  QVariantMap entry(const QVariantList &entries, const QString &key) {
    for (const QVariant &e : entries) {
      if (e.toMap().value("key") == key)
        return e.toMap();
    }
    return {};
  }
  QStringList keys(const QVariantList &entries) {
    QStringList out;
    for (const QVariant &e : entries)
      out << e.toMap().value("key").toString();
    return out;
  }

  AppModel app;
  ContextMenuModel menu;
  std::unique_ptr<AppServices> hub;
  QuietDesktop *desktop_ = nullptr;
};

} // namespace

TEST_F(ServicesBrowsingTest, ActionsReachTheSelectionOnlyWhenTheClickedItemIsInIt) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("a", base, [](ScreenshotItem &i) { i.isFavorite = true; });
  const QUuid b = add("b", base.addSecs(1));
  const QUuid c = add("c", base.addSecs(2));
  app.itemSelection()->setSelectedIDs({a, b}, a);

  // Clicked item a is a favourite: the label reads Remove Favorite, and since b is not one,
  // both become favourites.
  auto entries = menu.entries(uuidString(a));
  EXPECT_TRUE(keys(entries).contains("removeFavorite"));
  menu.trigger(uuidString(a), "removeFavorite");
  // The clicked item's state picks the label, but the outcome depends on all targets: with a set
  // and b not, the mixed pair ends up all favourites.
  EXPECT_TRUE(repo->find(b)->isFavorite);
  EXPECT_TRUE(repo->find(a)->isFavorite);

  // A click outside the selection acts on that item alone and keeps the selection.
  menu.entries(uuidString(c));
  menu.trigger(uuidString(c), "archive");
  // Only c is archived; a, selected but not clicked, stays in the inbox.
  EXPECT_EQ(repo->find(c)->inboxStateRaw, "archived");
  EXPECT_EQ(repo->find(a)->inboxStateRaw, "inbox");
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{a, b}));
  EXPECT_TRUE(keys(menu.entries(uuidString(c))).contains("moveToInbox"));

  // Copy and reveal look at the clicked item only.
  menu.entries(uuidString(a));
  menu.trigger(uuidString(a), "showInFileManager");
  // Two items are selected, yet one file is revealed, the clicked one.
  ASSERT_EQ(desktop_->shown.size(), 1);
  EXPECT_TRUE(desktop_->shown.first().toLocalFile().endsWith("a.png"));

  // Delete moves the targets and clears the selection.
  app.itemSelection()->setSelectionMode(true);
  // The click is on b this time, though a is the primary: being part of the selection is what
  // counts. The unselected c is left alone.
  menu.entries(uuidString(b));
  menu.trigger(uuidString(b), "delete");
  EXPECT_TRUE(repo->find(a)->deletedDate.has_value());
  EXPECT_TRUE(repo->find(b)->deletedDate.has_value());
  EXPECT_FALSE(repo->find(c)->deletedDate.has_value());
  EXPECT_TRUE(app.itemSelection()->selectedIDs().isEmpty());
  EXPECT_FALSE(app.itemSelection()->selectionMode());
}

// With AI set up, the menu offers "Enhance with AI" and the entry starts a run for the item.
TEST_F(ServicesBrowsingTest, EnhanceWithAIShowsAndRunsOnceAIIsSetUp) {
  // The settings are saved before the new hub is built, so it starts with AI already switched on
  // and with the offline provider.
  SettingsData settings = SettingsRepository(*store).load();
  settings.ai.enabled = true;
  settings.ai.provider = AICataloguing::offlineProviderSetting;
  settings.ai.confirmBeforeCloudProcessing = false;
  SettingsRepository(*store).save(settings);
  // The key reader and confirmer are handed over when a hub is constructed, so the fixture's hub
  // has to be replaced. Its menu was wired to the old one, which is why aiMenu is made and used
  // below.
  hub.reset();
  AppServices::Options options;
  options.libraryRoot = temp.path("library");
  options.cachesRoot = temp.path("caches");
  options.desktop = std::make_unique<QuietDesktop>();
  AICataloguing::Options ai;
  // Both callbacks answer at once with a finished future, so the run waits neither for a stored
  // key nor for a person to confirm.
  ai.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test-key")); };
  ai.confirmer = [](int, const QString &) {
    return QtFuture::makeReadyFuture(AICataloguing::Confirmation{true, false});
  };
  options.ai = std::move(ai);
  hub = std::make_unique<AppServices>(*store, std::move(options));
  ASSERT_TRUE(test::spinUntil([&] { return hub->startupFinished().isFinished(); }, 20000));
  ContextMenuModel aiMenu;
  aiMenu.wiring().setAppModel(&app);
  aiMenu.wiring().setServices(hub.get());

  // An item with recognised text, which AI can catalogue.
  const QUuid a = add("a", at("2026-03-02T12:00:00Z"),
                      [](ScreenshotItem &item) { item.ocrStatusRaw = "done"; });
  // The text is saved as a result of its own, beside the item's "done" status, and gives the run
  // something to read.
  OCRResult text;
  text.id = QUuid::createUuid();
  text.rawText = QStringLiteral("Invoice 2041 Total due 16.50");
  text.blocksJSON = "[]";
  text.processedDate = QDateTime::currentDateTimeUtc();
  repo->saveOCRResult(a, text);
  EXPECT_TRUE(test::spinUntil(
      [&] { return keys(aiMenu.entries(uuidString(a))).contains("enhanceWithAI"); }));
  // The spy is attached before the trigger; a start signaled at once would otherwise be missed and
  // the count below fall short.
  QSignalSpy running(&hub->aiActivity(), &AIActivity::aiRunningChanged);
  aiMenu.trigger(uuidString(a), "enhanceWithAI");
  // The run is over once the stored item says done. If it never does, the message shows the last
  // status and the AI error.
  EXPECT_TRUE(test::spinUntil([&] { return repo->find(a)->aiStatus() == ProcessingStatus::done; }))
      << toString(repo->find(a)->aiStatus()).toStdString() << " "
      << hub->aiActivity().lastAIError().value_or(QString()).toStdString();
  EXPECT_GE(running.count(), 2); // the run started and ended
}

TEST_F(ServicesBrowsingTest, ProjectAndCategorySubmenus) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("a", base), b = add("b", base.addSecs(1));
  // With no project to choose from, the entry is left out altogether instead of opening an empty
  // submenu.
  EXPECT_FALSE(keys(menu.entries(uuidString(a))).contains("addToProject"));
  const Project trip = org->createProject("Trip");
  const Project old = org->createProject("Old");
  org->setProjectArchived(old.id, true);
  const Category docs = org->createCategory("Docs", std::nullopt);
  // Only a joins the project, while both items are selected below. That difference is what the
  // toggling further down tests.
  org->add(a, trip.id);
  app.itemSelection()->setSelectedIDs({a, b}, a);

  const QVariantList entries = menu.entries(uuidString(a));
  const QVariantList projects = entry(entries, "addToProject").value("children").toList();
  ASSERT_EQ(projects.size(), 1); // archived projects are never listed
  EXPECT_EQ(projects[0].toMap().value("name"), "Trip");
  // Check marks describe the clicked item a, not the whole selection; b is in no project.
  EXPECT_TRUE(projects[0].toMap().value("checked").toBool());
  const QVariantList categories = entry(entries, "setCategory").value("children").toList();
  // "None" leads the list and is checked because a has no category yet.
  EXPECT_EQ(categories[0].toMap().value("name"), "None");
  EXPECT_TRUE(categories[0].toMap().value("checked").toBool());

  // The clicked item is in Trip: choosing it takes both out (b was never in).
  menu.trigger(uuidString(a), "addToProject", uuidString(trip.id));
  EXPECT_TRUE(org->projects(a).isEmpty());
  EXPECT_TRUE(org->projects(b).isEmpty());
  // Now it is not: choosing it adds both.
  menu.entries(uuidString(a));
  menu.trigger(uuidString(a), "addToProject", uuidString(trip.id));
  EXPECT_EQ(org->projects(a).size(), 1);
  EXPECT_EQ(org->projects(b).size(), 1);

  menu.trigger(uuidString(a), "setCategory", uuidString(docs.id));
  // Read from b, which was not clicked, to show that the category goes to the whole selection.
  EXPECT_EQ(repo->find(b)->categoryID, docs.id);
  // An empty argument is the "None" choice and takes the category away from both.
  menu.trigger(uuidString(a), "setCategory", QString());
  EXPECT_FALSE(repo->find(b)->categoryID.has_value());
}

// Filing chosen from the menu that the store refuses is told in the banner with its reason.
TEST_F(ServicesBrowsingTest, RefusedFilingIsTold) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("a", base), b = add("b", base.addSecs(1));
  const Project trip = org->createProject("Trip");
  const Category docs = org->createCategory("Docs", std::nullopt);
  app.itemSelection()->setSelectedIDs({a, b}, a);
  // The menu is built while the store still takes writes; only the chosen action meets the
  // refusal.
  menu.entries(uuidString(a));
  const struct {
    const char *key;
    QString argument;
    const char *sentence;
  } cases[] = {
      {"addToProject", uuidString(trip.id), "The project could not be changed: "},
      {"setCategory", uuidString(docs.id), "The category could not be set: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    // Clears the last round's message, so that the text checked below can only come from this
    // round.
    hub->banner().setTransientMessage(std::nullopt);
    {
      // The store refuses writes only as long as this object lives. The inner block ends that
      // before the next round.
      test::ReadOnlyStore readOnly(*store);
      menu.trigger(uuidString(a), QString::fromUtf8(c.key), c.argument);
    }
    const QString message = hub->banner().transientMessageText();
    // The banner joins a sentence for the failed action with the store's own reason, and both
    // parts have to be there.
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.sentence))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("can only be read"))) << message.toStdString();
  }
  for (const QUuid &id : {a, b}) {
    // A refused action must leave nothing half done: neither item may have gained a project or
    // category.
    EXPECT_TRUE(org->projects(id).isEmpty());
    EXPECT_FALSE(repo->find(id)->categoryID.has_value());
  }
}

TEST_F(ServicesBrowsingTest, WithoutServicesThereIsNoMenu) {
  const QUuid a = add("a", at("2026-03-02T12:00:00Z"));
  ContextMenuModel bare;
  bare.wiring().setAppModel(&app);
  // The app model alone isn't enough: without services the list is empty, not a menu of disabled
  // entries.
  EXPECT_TRUE(bare.entries(uuidString(a)).isEmpty());
}

TEST_F(ServicesBrowsingTest, RecentlyDeletedCountsDaysFromTheRetentionSetting) {
  // One fixed moment serves both the deletion dates and the model's clock, so the day counts don't
  // shift while the test runs.
  const QDateTime now = QDateTime::currentDateTime();
  const QUuid older = add("older", at("2026-03-02T12:00:00Z"),
                          [&](ScreenshotItem &i) { i.deletedDate = now.addDays(-3).toUTC(); });
  // Captured in January but deleted last, while "older" was captured in March. Sorting by capture
  // date would put them the other way round.
  const QUuid fresh = add("fresh", at("2026-01-02T12:00:00Z"),
                          [&](ScreenshotItem &i) { i.deletedDate = now.addSecs(-60).toUTC(); });
  const QUuid expired = add("expired", at("2026-01-02T12:00:00Z"),
                            [&](ScreenshotItem &i) { i.deletedDate = now.addDays(-40).toUTC(); });
  add("live", at("2026-01-02T12:00:00Z"));

  SettingsData settings = SettingsRepository(*store).load();
  settings.storage.recentlyDeletedDays = 7;
  SettingsRepository(*store).save(settings);

  RecentlyDeletedModel model;
  model.setClock([now] { return now; });
  model.wiring().setServices(hub.get());
  model.wiring().setStore(store.get());
  // The live item isn't counted. The one deleted 40 days ago is past the seven days but still
  // listed.
  ASSERT_EQ(model.count(), 3);
  // Newest deletion first, whatever the capture dates.
  EXPECT_EQ(model.items()[0].id, fresh);
  EXPECT_EQ(model.items()[1].id, older);
  EXPECT_EQ(model.items()[2].id, expired);
  // Seven days kept: a minute-old deletion has 6 whole days left, not a fixed 29.
  EXPECT_EQ(model.data(model.index(0), RecentlyDeletedModel::DaysLeftTextRole).toString(),
            "6 days left");
  // Seven days kept less three gone leaves 4. For the expired item 7 less 40 would be negative,
  // and the model shows 0 instead.
  EXPECT_EQ(model.data(model.index(1), RecentlyDeletedModel::DaysLeftRole).toInt(), 4);
  EXPECT_EQ(model.data(model.index(2), RecentlyDeletedModel::DaysLeftRole).toInt(), 0);
  EXPECT_EQ(model.emptyMessage(), "Deleted screenshots stay recoverable for 7 days before "
                                  "they're removed for good.");
  EXPECT_EQ(model.confirmEmptyTitle(), "Permanently delete 3 screenshots?");

  model.restore(uuidString(older));
  settle();
  EXPECT_EQ(model.count(), 2);
  // Restoring puts the item back in the inbox, besides taking it off this list.
  EXPECT_EQ(repo->find(older)->inboxStateRaw, "inbox");
  model.deleteNow(uuidString(fresh));
  settle();
  // The record itself is gone, unlike after the menu's delete, which only sets a deletion date.
  EXPECT_FALSE(repo->find(fresh).has_value());
  model.emptyAll();
  settle();
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(model.confirmEmptyTitle(), "Permanently delete 0 screenshots?");
}
