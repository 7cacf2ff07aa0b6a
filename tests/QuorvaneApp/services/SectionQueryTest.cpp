/*
 * Checks that a section's lists stay the same whichever way they are read: as full records, as
 * rows, as keys, as counts, or through the list and grid models. The tests add items with chosen
 * capture times, change them through the repositories or with raw SQL, and compare the result with
 * a fresh read. A model is given a store and a section, then follows the store's change notices,
 * so tests that write under a model call settle() before looking at it. Some tests trace the SQL
 * statements of the store's connection to prove which index is used, or that a long list is not
 * read again. The last one covers the Inbox read made in advance on another thread.
 */
#include "QuorvaneApp/services/SectionQuery.h"
#include "QuorvaneApp/shared/ItemListModel.h"

#include "PersistenceKit/StackRepository.h"
#include "QuorvaneCore/Uuid.h"

#include "BrowsingFixture.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <sqlite3.h>

#include <chrono>
#include <functional>

using namespace quorvane;
using Kind = SidebarItem::Kind;

namespace {

class SectionQueryTest : public test::BrowsingTest {
protected:
  // Goes through full records, the plainest of the reads, which makes the returned order the order
  // the section's query gave. An item without a title appears as an empty string, so it still
  // counts towards the size.
  QStringList titles(Kind kind) {
    QStringList out;
    for (const ScreenshotItem &item : SectionQuery::fetch(*store, SidebarItem(kind).section()))
      out << item.title.value_or(QString());
    return out;
  }
};

} // namespace

TEST_F(SectionQueryTest, EachSectionListsItsItemsNewestFirst) {
  // Capture times are fixed offsets from one moment, so the expected order follows from the
  // numbers and not from how fast the items are added.
  const QDateTime base = at("2026-03-02T12:00:00Z");
  add("plain", base.addSecs(60));
  add("archivedFavorite", base.addSecs(120), [](ScreenshotItem &i) {
    i.inboxStateRaw = "archived";
    i.isFavorite = true;
  });
  add("favorite", base.addSecs(180), [](ScreenshotItem &i) { i.isFavorite = true; });
  add("deleted", base.addSecs(240),
      [](ScreenshotItem &i) { i.deletedDate = QDateTime::currentDateTimeUtc(); });
  // The raw state is compared exactly: "Inbox" is not "inbox". The item therefore stays out of the
  // Inbox, yet it is live and, as the newest at 300 seconds, heads the Timeline.
  add("odd state", base.addSecs(300), [](ScreenshotItem &i) { i.inboxStateRaw = "Inbox"; });

  EXPECT_EQ(titles(Kind::inbox), (QStringList{"favorite", "plain"}));
  EXPECT_EQ(titles(Kind::favorites), (QStringList{"favorite", "archivedFavorite"}));
  EXPECT_EQ(titles(Kind::timeline),
            (QStringList{"odd state", "favorite", "archivedFavorite", "plain"}));
  // "odd state" has no favourite mark, category, project or tag and is still missing here, because
  // Unorganized also asks for the inbox state. "favorite" is in the Inbox but drops out for its
  // mark, which leaves "plain".
  EXPECT_EQ(titles(Kind::unorganized), (QStringList{"plain"}));
  // Any other destination gets the live items, like the Timeline.
  EXPECT_EQ(titles(Kind::storage), titles(Kind::timeline));
  // Counts come from SQL and agree with the lists.
  for (Kind kind : {Kind::inbox, Kind::favorites, Kind::timeline, Kind::unorganized})
    EXPECT_EQ(SectionQuery::count(*store, SidebarItem(kind).section()), titles(kind).size());
}

TEST_F(SectionQueryTest, UnorganizedNeedsNoCategoryProjectTagOrFavorite) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid tagged = add("tagged", base);
  const QUuid member = add("member", base.addSecs(1));
  const QUuid categorised = add("categorised", base.addSecs(2));
  add("loose", base.addSecs(3));
  // Three items each get a different kind of membership, so a condition missing from the query
  // lets exactly one of them through and the failure shows which.
  org->tag(tagged, "receipts");
  const Project project = org->createProject("Trip");
  org->add(member, project.id);
  const Category category = org->createCategory("Docs", std::nullopt);
  org->assign(category.id, categorised);
  EXPECT_EQ(titles(Kind::unorganized), (QStringList{"loose"}));

  // Taking the last tag and membership off brings the items back.
  org->untag(tagged, "receipts");
  org->remove(member, project.id);
  // The order is again by capture time: loose at 3 seconds, member at 1, tagged at 0.
  // "categorised", at 2 seconds, is still held back by its category.
  EXPECT_EQ(titles(Kind::unorganized), (QStringList{"loose", "member", "tagged"}));
  // Assigning no category clears the one that was set. That was the last thing keeping the fourth
  // item out, hence the size of 4.
  org->assign(std::nullopt, categorised);
  EXPECT_EQ(titles(Kind::unorganized).size(), 4);
}

TEST_F(SectionQueryTest, ModelRequeriesOnStoreChangeAndOrdersBySearch) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("Alpha notes", base.addSecs(1));
  const QUuid b =
      add("Beta", base.addSecs(2), [](ScreenshotItem &i) { i.sourceAppName = "Terminal"; });
  const QUuid c = add("Gamma", base.addSecs(3));
  AppModel app;
  ItemListModel model;
  model.wiring().setStore(store.get());
  model.wiring().setAppModel(&app);
  model.setSection(SidebarItem(Kind::inbox));
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, b, a}));

  // A hit outside the section is never added; hits come first by rank, then substring matches.
  const QUuid archived =
      add("Archived hit", base.addSecs(4), [](ScreenshotItem &i) { i.inboxStateRaw = "archived"; });
  // The archived item was added after the model first read the store; settling here keeps that
  // change from mixing with the search steps that follow.
  settle();
  app.search()->setText("term");
  app.search()->setResults({archived, c}, {{c, "«term» inside"}});
  // The ranked order is archived, c. The archived item is not in the Inbox and is skipped, so c
  // comes first. Then b follows because its source "Terminal" contains "term" whatever the case,
  // while "Alpha notes" from a matches nowhere.
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, b}));
  EXPECT_EQ(model.data(model.index(0), ItemListModel::SnippetRole).toString(), "«term» inside");
  // Row 1 is b, which came in by substring and has no entry in the snippet map, so the role must
  // give a null value and not an empty or borrowed text.
  EXPECT_TRUE(model.data(model.index(1), ItemListModel::SnippetRole).isNull());

  // Spaces alone are a search; an empty text restores the list and hides snippets.
  app.search()->setText(" ");
  // The previous order still ranks c; "Alpha notes" holds a space.
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, a}));
  app.search()->setText("");
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, b, a}));
  EXPECT_TRUE(model.data(model.index(0), ItemListModel::SnippetRole).isNull());

  // A store change re-runs the query.
  repo->archive(b);
  settle();
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, a}));
}

// The list shares its rows with the query: a row changed in the store while a search is shown
// must still reach the view, and clearing the search must bring back the changed row.
TEST_F(SectionQueryTest, RowsFollowTheStoreWhileASearchIsShown) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("Alpha", base.addSecs(1));
  const QUuid b = add("Beta", base.addSecs(2));
  const QUuid c = add("Gamma", base.addSecs(3));
  AppModel app;
  ItemListModel model;
  model.wiring().setStore(store.get());
  model.wiring().setAppModel(&app);
  model.setSection(SidebarItem(Kind::inbox));
  app.search()->setText("term");
  // The hits are ranked b, a, the reverse of neither list by accident: c is the newest item but is
  // no hit and does not contain "term", so row 0 is Beta and row 1 is Alpha.
  app.search()->setResults({b, a}, {});
  ASSERT_EQ(model.ids(), (QList<QUuid>{b, a}));
  const auto title = [&](int row) {
    return model.data(model.index(row), ItemListModel::TitleRole).toString();
  };

  // The spy starts after the search is in place, so what it counts comes from the store change
  // alone. Reading the new title is not enough: a view repaints on dataChanged, and without the
  // signal it would keep the old text.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // The title is changed by raw SQL inside a transaction, not through the repository, so the model
  // can learn of it only from the store's change notice.
  store->transaction([&] {
    store->database().exec(
        QStringLiteral("UPDATE ScreenshotItem SET title = 'Beta renamed' WHERE title = 'Beta'"));
  });
  settle();
  EXPECT_EQ(title(0), "Beta renamed");
  EXPECT_FALSE(changed.isEmpty());

  // Same hits again with a snippet: every row is presented anew, values kept.
  app.search()->setResults({b, a}, {{a, "«term» here"}});
  EXPECT_EQ(title(0), "Beta renamed");
  EXPECT_EQ(model.data(model.index(1), ItemListModel::SnippetRole).toString(), "«term» here");

  app.search()->setText("");
  // Clearing the search goes back to the section's own order, newest first. Beta is now row 1 and
  // must still carry its new title, which fails if the full list kept a copy of the rows from
  // before the write.
  EXPECT_EQ(model.ids(), (QList<QUuid>{c, b, a}));
  EXPECT_EQ(title(1), "Beta renamed");
  EXPECT_EQ(title(2), "Alpha");
}

TEST_F(SectionQueryTest, RowsAreTheSectionsItemsInTheSameOrderWithTheirShownFields) {
  // Equal capture dates too: the rows must break the tie as the full records do.
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const Category category = org->createCategory("Docs", std::nullopt);
  const QUuid stackMember = add("stacked", base);
  add("tie one", base.addSecs(5));
  add("tie two", base.addSecs(5));
  // A missing title must come through as missing. The comparison below is between optional values,
  // so an empty string in its place would be a difference.
  add("untitled", base.addSecs(7), [](ScreenshotItem &i) { i.title.reset(); });
  add(
      "archived favourite movie", base.addSecs(9),
      [&](ScreenshotItem &i) {
        // Sets six of the shown fields on one item, so that a column that is skipped or read in
        // the wrong place differs from the record. Being an archived favourite, the item is listed
        // in the Timeline and Favorites but not in the Inbox or Unorganized.
        i.inboxStateRaw = "archived";
        i.isFavorite = true;
        i.categoryID = category.id;
        i.sourceAppName = "Recorder";
        i.thumbnailRelPath = "Thumbnails/movie.jpg";
        i.ocrStatusRaw = "failed";
      },
      "mov");
  add("gone", base.addSecs(11), [](ScreenshotItem &i) { i.deletedDate = i.captureDate; });
  const QUuid other = add("other", base.addSecs(13));
  // Puts two items in a stack so that the stack column is compared with real members as well as
  // with items outside it.
  StackRepository(*store).createStack("Pair", {stackMember, other}, "manual");

  for (Kind kind : {Kind::inbox, Kind::timeline, Kind::favorites, Kind::unorganized}) {
    const QList<ScreenshotItem> records = SectionQuery::fetch(*store, SidebarItem(kind).section());
    const QList<SectionQuery::ItemRow> rows =
        SectionQuery::fetchRows(*store, SidebarItem(kind).section());
    // The sizes must agree before the loop, which uses a row's position to index the records.
    ASSERT_EQ(rows.size(), records.size()) << int(kind);
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const ScreenshotItem &r = records[i];
      // The values are given by position, so they have to stand in the order in which ItemRow
      // declares its fields. The last one is not a stored column: it is the record's inbox state
      // turned into a yes or no.
      const SectionQuery::ItemRow expected{r.id,
                                           r.title,
                                           r.originalFilename,
                                           r.sourceAppName,
                                           r.captureDate,
                                           r.isFavorite,
                                           r.ocrStatusRaw,
                                           r.categoryID,
                                           r.fileType,
                                           r.stackID,
                                           r.thumbnailRelPath,
                                           r.managedRelPath,
                                           r.inboxState() == InboxState::inbox};
      EXPECT_EQ(rows[i], expected) << int(kind) << " row " << i;
    }
  }
  // Seven items were added and one of them is deleted, which leaves six. The live section takes
  // the archived one too.
  EXPECT_EQ(SectionQuery::fetchRows(*store, SectionQuery::Section::live).size(), 6);
}

// The organising screens' groups: rows and keys list the same items in the same order, names
// match exactly and are bound, never read as SQL.
TEST_F(SectionQueryTest, FilteredRowsAndKeysListTheGroupsItems) {
  using Filter = SectionQuery::ItemFilter;
  using By = Filter::By;
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const Category docs = org->createCategory("Docs", std::nullopt);
  const Category quoted = org->createCategory("it's", std::nullopt);
  const Project launch = org->createProject("Launch");
  // Builds the change that add() applies to an item. The category is captured by reference and
  // must outlive the returned function, as docs and quoted do. The source is copied, because the
  // argument may be a temporary that is gone by the time the function runs.
  const auto in = [&](const Category &category, const QString &source) {
    return [&category, source](ScreenshotItem &i) {
      i.categoryID = category.id;
      // A null string stands for no recorded source and is stored as no value. "mid" is made this
      // way, to be told apart from "late", whose source really is named "Unknown".
      i.sourceAppName = source.isNull() ? std::nullopt : std::optional<QString>(source);
    };
  };
  const QUuid old = add("old", base, in(docs, "Mail"));
  const QUuid mid = add("mid", base.addSecs(1), in(quoted, QString()));
  const QUuid late = add("late", base.addSecs(2), in(docs, "Unknown"));
  // Belongs to Docs, Mail and Launch and to the stack, but is deleted. The category, source and
  // project lists must leave it out, while the stack keeps it.
  const QUuid gone = add("gone", base.addSecs(3), [&](ScreenshotItem &i) {
    in(docs, "Mail")(i);
    i.deletedDate = i.captureDate;
  });
  for (const QUuid &id : {old, late, gone})
    org->add(id, launch.id);
  // Members in the given order, whatever their capture dates; the deleted one stays listed.
  const ScreenshotStack stack =
      StackRepository(*store).createStack("Pair", {late, gone, old}, "manual");
  // The expected ids are in list order. Docs gives late, old by capture time, without the deleted
  // item, and "docs" gives nothing because case counts. The stack gives late, gone, old, the order
  // its members were passed in. A name or stack that does not exist gives an empty list, not an
  // error.
  const struct {
    Filter filter;
    QList<QUuid> ids;
  } cases[] = {
      {{By::category, "Docs"}, {late, old}},
      {{By::category, "docs"}, {}},
      {{By::category, "it's"}, {mid}},
      {{By::category, "x' OR 1=1 --"}, {}},
      {{By::source, "Unknown"}, {late, mid}}, // none recorded, or that very name
      {{By::source, "Mail"}, {old}},
      {{By::project, "Launch"}, {late, old}},
      {{By::project, "Other"}, {}},
      {Filter::stack(stack.id), {late, gone, old}},
      {Filter::stack(QUuid::createUuid()), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter.value.toStdString());
    QList<QUuid> rowIds;
    for (const SectionQuery::ItemRow &row : SectionQuery::fetchRowsWhere(*store, c.filter))
      rowIds.append(row.id);
    QList<QUuid> keyIds;
    for (const SectionQuery::ItemKey &key : SectionQuery::fetchKeysWhere(*store, c.filter))
      keyIds.append(key.id);
    EXPECT_EQ(rowIds, c.ids);
    EXPECT_EQ(keyIds, c.ids);
  }
}

// A chip's list at 100 000 items is quick only while SQLite reads it through the filter's own
// index, already in order; a condition worded otherwise silently reads every live item.
TEST_F(SectionQueryTest, CategoryAndSourceListsAreReadThroughTheirIndexesInOrder) {
  using By = SectionQuery::ItemFilter::By;
  const Category docs = org->createCategory("Docs", std::nullopt);
  const QDateTime base = at("2026-03-02T12:00:00Z");
  // With 40 items, the 14 whose number divides by 3 are in Docs, and "App 2" has 10. No item lacks
  // a source, so the "Unknown" case tests how its statement is planned, not what it finds.
  for (int i = 0; i < 40; ++i)
    add(QStringLiteral("item %1").arg(i), base.addSecs(i), [&](ScreenshotItem &item) {
      item.sourceAppName = QStringLiteral("App %1").arg(i % 4);
      if (i % 3 == 0)
        item.categoryID = docs.id;
    });
  // The statements that list the items, as the store runs them.
  QStringList listed;
  // SQLite takes a plain function pointer here, so the lambda captures nothing and gets the list
  // through the context pointer. With SQLITE_TRACE_STMT the third argument is the statement about
  // to run. The text filter keeps the ones that list items and drops helper queries, such as
  // looking up a category by name.
  const auto trace = [](unsigned, void *out, void *statement, void *) {
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    if (sql.contains(QLatin1String("FROM ScreenshotItem WHERE")) && sql.contains("ORDER BY"))
      static_cast<QStringList *>(out)->append(sql);
    return 0;
  };
  // The connection now holds a pointer to a local list, while the store belongs to the fixture and
  // lives longer. The trace is therefore taken off again at the end of the test.
  sqlite3_trace_v2(store->database().handle(), SQLITE_TRACE_STMT, trace, &listed);
  const struct {
    SectionQuery::ItemFilter filter;
    const char *index;
  } cases[] = {
      {{By::category, "Docs"}, "ScreenshotItem_liveCategory"},
      {{By::source, "App 2"}, "ScreenshotItem_liveSource"},
      {{By::source, "Unknown"}, "ScreenshotItem_liveSource"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    listed.clear();
    SectionQuery::fetchKeysWhere(*store, c.filter);
    SectionQuery::fetchRowsWhere(*store, c.filter);
    // One statement for the keys and one for the rows. Both are checked, since either could be
    // worded so that it misses the index.
    ASSERT_EQ(listed.size(), 2) << listed.join("\n").toStdString();
    for (const QString &sql : listed) {
      SCOPED_TRACE(sql.toStdString());
      // The traced text has its placeholders, not the values that were bound, so the filter's
      // value is bound again before the plan is read.
      SqliteStatement plan = store->database().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
      plan.bindAll(c.filter.value);
      QStringList steps;
      // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step; the ones before it
      // are numbers.
      while (plan.step())
        steps << plan.text(3);
      const QString text = steps.join(" | ");
      // SEARCH means that SQLite goes straight to the matching part of the named index. A SCAN, or
      // a search through another index, does not contain this text.
      EXPECT_TRUE(text.contains(QStringLiteral("SEARCH ScreenshotItem USING INDEX ") + c.index))
          << text.toStdString();
      // SQLite reports a temporary B-tree when it has to sort the rows itself. Its absence shows
      // that the index already delivers them in list order.
      EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
    }
  }
  sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);
}

// The Inbox's cards are read whole at every start: from the index that holds their columns,
// never from the items' rows, which hold their Markdown; in the order the records give, ties of
// the same moment too.
TEST_F(SectionQueryTest, TheInboxKeysAreReadFromTheirIndexInTheRecordsOrder) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QString markdown = QString(4000, QLatin1Char('m'));
  // Dividing by 3 gives three items to each second, so the order among equals is tested as well.
  // Of the 30 items, 5 are archived, which leaves 25 in the Inbox; 5 of those are favourites,
  // which leaves 20 in Unorganized.
  for (int i = 0; i < 30; ++i)
    add(QStringLiteral("item %1").arg(i), base.addSecs(i / 3), [&](ScreenshotItem &item) {
      item.markdownText = markdown;
      item.isFavorite = i % 5 == 0;
      if (i % 7 == 0)
        item.inboxStateRaw = "archived";
    });
  add("gone", base.addSecs(20), [](ScreenshotItem &i) { i.deletedDate = i.captureDate; });
  QStringList listed;
  const auto trace = [](unsigned, void *out, void *statement, void *) {
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    if (sql.contains(QLatin1String("FROM ScreenshotItem WHERE")) && sql.contains("ORDER BY"))
      static_cast<QStringList *>(out)->append(sql);
    return 0;
  };
  for (const SectionQuery::Section section :
       {SectionQuery::Section::inbox, SectionQuery::Section::unorganized}) {
    SCOPED_TRACE(int(section));
    listed.clear();
    // The trace is on for this one call. The full records are read further down with a list
    // statement of their own, which would otherwise be counted too and break the expectation of
    // exactly one.
    sqlite3_trace_v2(store->database().handle(), SQLITE_TRACE_STMT, trace, &listed);
    const QList<SectionQuery::ItemKey> keys = SectionQuery::fetchKeys(*store, section);
    sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);
    QList<QUuid> ids;
    for (const SectionQuery::ItemKey &key : keys)
      ids << key.id;
    QList<QUuid> expected;
    for (const ScreenshotItem &record : SectionQuery::fetch(*store, section))
      expected << record.id;
    EXPECT_EQ(ids, expected);
    ASSERT_EQ(listed.size(), 1) << listed.join("\n").toStdString();
    SqliteStatement plan =
        store->database().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + listed.first());
    QStringList steps;
    while (plan.step())
      steps << plan.text(3);
    const QString text = steps.join(" | ");
    // COVERING means that the index alone answers the query and the table's rows are not visited.
    // If a key gains a column that the index lacks, the plan falls back to a plain index and this
    // fails.
    EXPECT_TRUE(text.contains(
        QLatin1String("SEARCH ScreenshotItem USING COVERING INDEX ScreenshotItem_inboxCards")))
        << text.toStdString();
  }
}

// A list follows the rows changed since it read them by reading those items again: what it then
// holds is what a whole read gives. Changes it cannot follow that way say so, and the list is
// read whole.
TEST_F(SectionQueryTest, AListFollowsChangedRowsAsAWholeReadWould) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  QList<QUuid> ids;
  for (int i = 0; i < 12; ++i)
    ids << add(QStringLiteral("item %1").arg(i), base.addSecs(60 * i));
  const Category docs = org->createCategory("Docs", std::nullopt);
  // The tag is put on before the cases start, so that taking it off later is a change of its own.
  org->tag(ids[3], "kept");
  const Project trip = org->createProject("Trip");
  OCRResult text = OCRResult::create(newUuid(), QStringLiteral("Invoice"), QByteArray("[]"),
                                     {QStringLiteral("en")}, 0.9, QStringLiteral("engine"), base,
                                     false, std::nullopt);
  // The cases run in order on one store, and each starts from what the earlier ones left: deleting
  // the category, for example, affects the item that was given it a few cases before. Those that
  // change an existing item directly use a different one each time, so that none meets an item
  // already deleted or archived.
  const struct {
    const char *change;
    std::function<void()> run;
    // Whether the old list can be brought up to date from the changed rows. The answer depends on
    // the section too: joining a project can be followed in the Inbox but not in Unorganized,
    // where it decides whether the item is listed.
    bool follows;
    SectionQuery::Section section = SectionQuery::Section::inbox;
  } cases[] = {
      {"new newest item", [&] { add("newest", base.addSecs(9999)); }, true},
      {"new item in the middle", [&] { add("middle", base.addSecs(60 * 5 + 30)); }, true},
      {"new oldest item", [&] { add("oldest", base.addSecs(-9999)); }, true},
      {"title", [&] { repo->update(ids[4], [](ScreenshotItem &i) { i.title = "Renamed"; }); },
       true},
      {"moved to Recently Deleted", [&] { repo->softDelete(ids[5]); }, true},
      {"deleted for good", [&] { repo->permanentlyDelete(ids[6]); }, true},
      {"archived", [&] { repo->archive(ids[7]); }, true},
      {"favourite, in Favorites", [&] { repo->setFavorite(ids[8], true); }, true,
       SectionQuery::Section::favorites},
      {"category given", [&] { org->assign(docs.id, ids[9]); }, true},
      {"tag put on", [&] { org->tag(ids[2], "receipts"); }, true},
      {"text read", [&] { repo->saveOCRResult(ids[1], text); }, true},
      {"project joined, in the Inbox", [&] { org->add(ids[0], trip.id); }, true},
      {"project joined, in Unorganized", [&] { org->add(ids[10], trip.id); }, false,
       SectionQuery::Section::unorganized},
      {"tag taken off", [&] { org->untag(ids[3], "kept"); }, false},
      {"category deleted", [&] { org->deleteCategory(docs.id); }, false},
      // The store lists items of the same moment the one stored last first.
      {"new item of the same moment", [&] { add("twin", base.addSecs(60 * 11)); }, true},
      {"many items",
       [&] {
         // One transaction makes the whole batch a single change. The loop includes its upper
         // bound, so it adds one item more than mostItemsUpdated, just enough to go over the
         // limit.
         store->transaction([&] {
           for (int i = 0; i <= SectionQuery::mostItemsUpdated; ++i)
             add(QStringLiteral("bulk %1").arg(i), base.addSecs(100000 + i));
         });
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change);
    // The list is read first and the mark taken before the change runs. A mark taken after the
    // change would leave that change out of changesSince(), and the old list would pass for
    // current.
    const QList<SectionQuery::ItemKey> before = SectionQuery::fetchKeys(*store, c.section);
    const std::int64_t mark = store->changeMark();
    c.run();
    const auto changes = store->changesSince(mark);
    ASSERT_TRUE(changes);
    const auto updated = SectionQuery::updatedKeys(*store, c.section, before, *changes);
    // No value is a proper answer, meaning that the caller has to read the list whole. It is
    // checked in both directions, so a change that stops being followed fails as much as one that
    // is followed wrongly.
    ASSERT_EQ(updated.has_value(), c.follows);
    if (updated)
      EXPECT_EQ(*updated, SectionQuery::fetchKeys(*store, c.section));
  }
}

// The list in view follows a burst into a large library by reading the new items only: the
// statement that lists the whole section does not run again.
TEST_F(SectionQueryTest, AModelFollowsNewItemsWithoutReadingTheWholeListAgain) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  store->transaction([&] {
    for (int i = 0; i < 300; ++i)
      add(QStringLiteral("old %1").arg(i), base.addSecs(i));
  });
  ItemListModel model;
  model.wiring().setStore(store.get());
  model.storeChanges().setInterval(std::chrono::milliseconds(0));
  model.setSection(SidebarItem(Kind::inbox));
  ASSERT_EQ(model.count(), 300);
  QStringList whole;
  // Records the statements that read the section in its list order, except those with "rowid IN",
  // which fetch named rows. Reading just the changed items is thus allowed and a whole read is
  // caught.
  const auto trace = [](unsigned, void *out, void *statement, void *) {
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    if (sql.contains(QLatin1String("FROM ScreenshotItem WHERE")) &&
        sql.contains(QLatin1String("captureDate DESC, rowid DESC")) &&
        !sql.contains(QLatin1String("rowid IN")))
      static_cast<QStringList *>(out)->append(sql);
    return 0;
  };
  // The trace starts after the model has loaded its 300 rows, since that first load is a whole
  // read.
  sqlite3_trace_v2(store->database().handle(), SQLITE_TRACE_STMT, trace, &whole);
  // Settling after each item makes the model follow five separate changes instead of one batch.
  for (int i = 0; i < 5; ++i) {
    add(QStringLiteral("new %1").arg(i), base.addSecs(1000 + i));
    settle();
  }
  // Five new items now head the list in rows 0 to 4, so row 10 is "old 294". A row leaving the
  // middle must be followed as well as rows arriving at the top. The count becomes 300 + 5 - 1 =
  // 304.
  repo->softDelete(model.keys().at(10).id);
  settle();
  sqlite3_trace_v2(store->database().handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(whole.isEmpty()) << whole.join("\n").toStdString();
  EXPECT_EQ(model.count(), 304);
  // Not reading the whole list is worth nothing if the followed list has drifted, so it is
  // compared with a whole read made now, after the trace is off.
  EXPECT_EQ(model.keys(), SectionQuery::fetchKeys(*store, SectionQuery::Section::inbox));
  EXPECT_EQ(model.itemData(0).value("title").toString(), QStringLiteral("new 4"));
}

TEST_F(SectionQueryTest, ModelQueriesAgainOnlyWhenSomethingWasWritten) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("Alpha", base);
  const QUuid b = add("Beta", base.addSecs(1));
  ItemListModel model;
  model.wiring().setStore(store.get());
  model.setSection(SidebarItem(Kind::inbox));
  // Connected after the first load, so the reset count starts at zero with the list already
  // filled.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

  // A commit that wrote nothing announces a change but leaves the list as it is.
  store->transaction([] {});
  settle();
  EXPECT_EQ(resets.count(), 0);

  // A real change is shown.
  repo->archive(b);
  settle();
  EXPECT_EQ(model.ids(), QList<QUuid>{a});

  // So is a write by another connection, once a change notice arrives.
  sqlite3 *other = nullptr;
  // A second connection to the same database file stands in for another program. Its write raises
  // no notice in this process's store.
  ASSERT_EQ(sqlite3_open(temp.path("store/Library.store").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "UPDATE ScreenshotItem SET title = 'Renamed elsewhere'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  // The empty transaction supplies the missing notice. The same step left the list alone earlier
  // in the test; here it must lead to a new read, because the file has really changed in between.
  store->transaction([] {});
  settle();
  EXPECT_EQ(model.data(model.index(0), ItemListModel::TitleRole).toString(), "Renamed elsewhere");

  // Another section is queried afresh even without a write.
  model.setSection(SidebarItem(Kind::timeline));
  // The Timeline takes archived items too, so b, captured a second later than a, is back at the
  // top.
  EXPECT_EQ(model.ids(), (QList<QUuid>{b, a}));
}

TEST_F(SectionQueryTest, GridCellsCarryTheItemsOfTheirRowInOrder) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  QList<QUuid> ids;
  // Prepending makes the expected list newest first, as the section lists it, although the items
  // are added oldest first.
  for (int i = 0; i < 5; ++i)
    ids.prepend(add(QStringLiteral("Item %1").arg(i), base.addSecs(i)));
  ItemListModel model;
  model.wiring().setStore(store.get());
  model.setSection(SidebarItem(Kind::inbox));
  model.setColumns(2);
  GridRowsModel *rows = model.rows();
  // Five items in two columns make rows of 2, 2 and 1; the last row holds a single cell and is not
  // padded.
  ASSERT_EQ(rows->rowCount(), 3);
  QList<QUuid> shown;
  for (int r = 0; r < rows->rowCount(); ++r) {
    const QVariantList cells = rows->data(rows->index(r), GridRowsModel::CellsRole).toList();
    EXPECT_EQ(cells.size(), r < 2 ? 2 : 1);
    for (const QVariant &cell : cells) {
      const QVariantMap map = cell.toMap();
      shown.append(QUuid(map.value("itemId").toString()));
      // The number of cells seen so far gives the flat position in the list: the first cell of row
      // 1 is the third seen and is compared with list row 2.
      EXPECT_EQ(map.value("title"),
                model.data(model.index(int(shown.size() - 1)), ItemListModel::TitleRole));
    }
  }
  EXPECT_EQ(shown, ids);
  // Cells follow the list when it changes.
  repo->archive(ids.first());
  // With the first item archived, the rest move up one cell, across row boundaries, so the first
  // cell must now show the second id.
  settle();
  EXPECT_EQ(QUuid(rows->data(rows->index(0), GridRowsModel::CellsRole)
                      .toList()
                      .first()
                      .toMap()
                      .value("itemId")
                      .toString()),
            ids[1]);
}

TEST_F(SectionQueryTest, StaleSearchResultsAreDropped) {
  AppModel app;
  const QUuid id = QUuid::createUuid();
  app.search()->setText("new text");
  // This form of setResults() also takes the text that the results were found for. It refuses them
  // when the search text has moved on, and reports that by returning false, with the order left
  // untouched.
  EXPECT_FALSE(app.search()->setResults(QStringLiteral("old text"), {id}, {}));
  EXPECT_TRUE(app.search()->order().isEmpty());
  EXPECT_TRUE(app.search()->setResults(QStringLiteral("new text"), {id}, {{id, "x"}}));
  EXPECT_EQ(app.search()->order(), (QList<QUuid>{id}));
}

TEST_F(SectionQueryTest, SelectionKeepsOnlyListedIdsAfterSectionOrSearchChange) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid inboxItem = add("Inbox item", base);
  const QUuid favorite =
      add("Fav", base.addSecs(1), [](ScreenshotItem &i) { i.isFavorite = true; });
  AppModel app;
  // Selects an item that Favorites does not list, before the model has a section, so that setting
  // the section has something to remove.
  app.itemSelection()->setSelectedIDs({inboxItem, favorite}, favorite);
  ItemListModel model;
  model.wiring().setAppModel(&app);
  model.wiring().setStore(store.get());
  model.setSection(SidebarItem(Kind::favorites));
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{favorite}));

  model.setSection(SidebarItem(Kind::inbox));
  app.itemSelection()->setSelectedIDs({inboxItem, favorite});
  // No results are set for this text, so the title match alone decides what is listed: "Fav" is in
  // one title and not in "Inbox item".
  app.search()->setText("Fav");
  EXPECT_EQ(app.itemSelection()->selectedIDs(), (QList<QUuid>{favorite}));
  // A store change alone does not thin the selection.
  app.search()->setText("");
  app.itemSelection()->setSelectedIDs({inboxItem, favorite});
  // Archiving takes the favourite out of the Inbox list, yet both ids must stay selected.
  repo->archive(favorite);
  settle();
  EXPECT_EQ(app.itemSelection()->selectedIDs().size(), 2);
}

// The window's first read of the Inbox runs on another thread while the window is built; it
// must never show the store as it was before a write made meanwhile, here or elsewhere.
TEST_F(SectionQueryTest, TheInboxReadAheadIsTakenOnlyWhileTheStoreIsUnchanged) {
  const QDateTime base = at("2026-03-02T12:00:00Z");
  const QUuid a = add("Alpha", base, [](ScreenshotItem &item) { item.ocrStatusRaw = "done"; });
  const QUuid b =
      add("Beta", base.addSecs(1), [](ScreenshotItem &item) { item.ocrStatusRaw = "pending"; });
  const QUuid c = add("Gamma", base.addSecs(2), [](ScreenshotItem &item) {
    item.ocrStatusRaw = "done";
    item.setInboxState(InboxState::archived);
  });
  // Writes through a connection of its own, which the store under test does not see as its own
  // write. It must notice from the file that what it read ahead is out of date.
  const auto elsewhere = [&](const char *sql) {
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(temp.path("store/Library.store").toUtf8().constData(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
  };
  // The cases build on each other. After b is archived, the Inbox holds a alone, with counts 1, 1,
  // 0. The write elsewhere then puts all three items in the Inbox: 3 in total, 2 read (a and c)
  // and 1 pending (b).
  const struct {
    const char *written;
    std::function<void()> write;
    QList<QUuid> ids;
    SectionQuery::InboxTextCounts counts;
  } cases[] = {
      {"nothing", [] {}, {b, a}, {2, 1, 1}},
      {"here", [&] { repo->archive(b); }, {a}, {1, 1, 0}},
      {"elsewhere",
       [&] { elsewhere("UPDATE ScreenshotItem SET inboxStateRaw = 'inbox'"); },
       {c, b, a},
       {3, 2, 1}},
      // Only what a card shows moved: the same ids with another fingerprint.
      {"a title elsewhere",
       [&] { elsewhere("UPDATE ScreenshotItem SET title = 'Renamed' WHERE title = 'Alpha'"); },
       {c, b, a},
       {3, 2, 1}},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.written);
    // Reads ahead before the write, and the wait that follows makes sure the result really holds
    // the old state. Without the wait the read could finish after the write and the test would
    // pass by luck.
    SectionQuery::prefetchInbox(*store);
    QThreadPool::globalInstance()->waitForDone(); // the read ahead is done before the write
    t.write();
    const QList<SectionQuery::ItemKey> keys =
        SectionQuery::fetchKeys(*store, SectionQuery::Section::inbox);
    const SectionQuery::InboxTextCounts counts = SectionQuery::inboxTextCounts(*store);
    QList<QUuid> ids;
    for (const auto &key : keys)
      ids.append(key.id);
    EXPECT_EQ(ids, t.ids);
    // Read straight from the file by another connection: no read ahead or cache answers it.
    PersistenceStack fresh(false, temp.path("store/Library.store"));
    // Compares whole keys, not ids. In the last case the ids and counts are the same as before the
    // write, so this is the check that catches an outdated card.
    EXPECT_EQ(keys, SectionQuery::fetchKeys(fresh, SectionQuery::Section::inbox));
    EXPECT_EQ(counts.total, t.counts.total);
    EXPECT_EQ(counts.read, t.counts.read);
    EXPECT_EQ(counts.pending, t.counts.pending);
    // Clears what was read ahead, so the next case begins with its own read and not with one left
    // over.
    SectionQuery::dropPrefetch();
  }
}
