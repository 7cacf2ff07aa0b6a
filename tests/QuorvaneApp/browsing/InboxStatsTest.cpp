#include "QuorvaneApp/browsing/InboxStats.h"
#include "QuorvaneApp/state/ChangeBatcher.h"

#include "BrowsingFixture.h"
#include "EventLoop.h"

#include <sqlite3.h>

using namespace quorvane;

namespace {
class InboxStatsTest : public test::BrowsingTest {
protected:
  void SetUp() override {
    // These tests write and look at once: every store change is shown as it comes.
    ChangeBatcher::setIntervalForNew(std::chrono::milliseconds(0));
    BrowsingTest::SetUp();
  }
  void TearDown() override {
    ChangeBatcher::setIntervalForNew(ChangeBatcher::defaultInterval);
    BrowsingTest::TearDown();
  }
  // Store changes are counted on another thread: waits for the count to be taken.
  void counted(const InboxStats &stats) {
    settle();
    ASSERT_TRUE(test::spinUntil([&] { return !stats.isCounting(); }));
  }
};
} // namespace

TEST(InboxStatsRules, ReadPercentRoundsHalvesUpAndEmptyIsHundred) {
  struct Case {
    int read, total, percent;
  };
  const Case cases[] = {{1, 3, 33},  {1, 8, 13},  {2, 3, 67}, {0, 4, 0},
                        {4, 4, 100}, {0, 0, 100}, {3, 8, 38}};
  for (const Case &c : cases)
    EXPECT_EQ(InboxStats::readPercent(c.read, c.total), c.percent) << c.read << "/" << c.total;
  EXPECT_EQ(InboxStats::inboxChipsFor(1, 8), (QStringList{"13% text-read"}));
  EXPECT_TRUE(InboxStats::inboxChipsFor(0, 0).isEmpty());
}

TEST(InboxStatsRules, Texts) {
  EXPECT_EQ(InboxStats::libraryChipsFor(0), (QStringList{"Auto-filed"}));
  EXPECT_EQ(InboxStats::libraryChipsFor(3), (QStringList{"\u25B2 3 this week", "Auto-filed"}));
  EXPECT_EQ(InboxStats::inboxSubtitleFor(2), "2 still being read on-device.");
  EXPECT_EQ(InboxStats::inboxSubtitleFor(0), "All read and ready \u2014 nothing waiting on you.");
}

TEST(InboxStatsRules, WeekCutoffIsSevenCalendarDaysAcrossDaylightSaving) {
  const QTimeZone berlin("Europe/Berlin");
  // Berlin moves to summer time on 29 March 2026: seven calendar days back keep 12:00 local.
  const QDateTime now(QDate(2026, 4, 2), QTime(12, 0), berlin);
  const QDateTime cutoff = InboxStats::thisWeekCutoff(now, berlin);
  EXPECT_EQ(cutoff.toTimeZone(berlin).date(), QDate(2026, 3, 26));
  EXPECT_EQ(cutoff.toTimeZone(berlin).time(), QTime(12, 0));
}

TEST_F(InboxStatsTest, CountsFromTheStore) {
  const QTimeZone zone = QTimeZone::utc();
  const QDateTime now = at("2026-03-10T12:00:00Z");
  add("at cutoff", at("2026-03-03T12:00:00Z"), [](ScreenshotItem &i) { i.ocrStatusRaw = "done"; });
  add("a second before", at("2026-03-03T11:59:59Z"),
      [](ScreenshotItem &i) { i.ocrStatusRaw = "failed"; });
  add("future", at("2026-04-01T12:00:00Z"), [](ScreenshotItem &i) { i.ocrStatusRaw = "running"; });
  add("skipped", at("2026-01-01T12:00:00Z"), [](ScreenshotItem &i) { i.ocrStatusRaw = "skipped"; });
  add("unknown status", at("2026-01-01T12:00:00Z"),
      [](ScreenshotItem &i) { i.ocrStatusRaw = "weird"; });
  add("archived", at("2026-03-09T12:00:00Z"),
      [](ScreenshotItem &i) { i.inboxStateRaw = "archived"; });
  add("deleted", at("2026-03-09T12:00:00Z"),
      [](ScreenshotItem &i) { i.deletedDate = QDateTime::currentDateTimeUtc(); });

  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  InboxStats stats;
  stats.setClock([now] { return now; }, zone);
  stats.wiring().setStore(store.get());
  EXPECT_EQ(stats.alive(), 6);    // archived counts, deleted does not
  EXPECT_EQ(stats.thisWeek(), 3); // the cut-off itself, the future item, the archived one
  EXPECT_EQ(stats.inboxNumber(), "5");
  // Inbox of 5: done + skipped read (40 %); running and unknown pending; failed neither.
  EXPECT_EQ(stats.inboxChips(), (QStringList{"40% text-read"}));
  EXPECT_EQ(stats.inboxSubtitle(), "2 still being read on-device.");
  EXPECT_EQ(stats.libraryChips().first(), "\u25B2 3 this week");

  // Store changes recount.
  repo->softDelete(repo->fetchInbox().first().id);
  counted(stats);
  EXPECT_EQ(stats.alive(), 5);
}

TEST_F(InboxStatsTest, ANoticeWithoutWritesRecountsOnlyTheWeek) {
  QDateTime now = at("2026-03-10T12:00:00Z");
  add("recent", at("2026-03-09T12:00:00Z"));
  add("older", at("2026-03-01T12:00:00Z"));
  InboxStats stats;
  stats.setClock([&now] { return now; }, QTimeZone::utc());
  stats.wiring().setStore(store.get());
  EXPECT_EQ(stats.thisWeek(), 1);
  EXPECT_EQ(stats.inboxNumber(), "2");

  // The week moves with the clock even when the notice comes from a commit that wrote nothing.
  now = now.addDays(7);
  store->transaction([] {});
  counted(stats);
  EXPECT_EQ(stats.thisWeek(), 0);

  // A write by another connection is counted at the next notice.
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(temp.path("store/Library.store").toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "UPDATE ScreenshotItem SET inboxStateRaw = 'archived'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  store->transaction([] {});
  counted(stats);
  EXPECT_EQ(stats.inboxNumber(), "0");
  EXPECT_EQ(stats.alive(), 2);
}

TEST_F(InboxStatsTest, WritesWhileACountIsOnItsWayEndWithTheCountOfTheLast) {
  for (int i = 0; i < 12; ++i)
    add(QStringLiteral("item %1").arg(i), at("2026-03-01T12:00:00Z"));
  InboxStats stats;
  stats.wiring().setStore(store.get());
  ASSERT_EQ(stats.alive(), 12);
  int shown = 0;
  QObject::connect(&stats, &InboxStats::countsChanged, [&] { ++shown; });

  // Each delete's notice comes while the count of the one before may still be on its way.
  const QList<ScreenshotItem> items = repo->fetchInbox();
  for (int i = 0; i < 5; ++i) {
    repo->softDelete(items.at(i).id);
    QCoreApplication::processEvents();
  }
  counted(stats);
  EXPECT_EQ(stats.alive(), 7);
  EXPECT_EQ(stats.inboxNumber(), "7");
  EXPECT_GE(shown, 1);

  // A count asked of a store the stats have since left is not shown.
  repo->softDelete(items.at(5).id);
  QCoreApplication::processEvents();
  stats.wiring().setStore(nullptr);
  counted(stats);
  EXPECT_EQ(stats.alive(), 0);
}

TEST_F(InboxStatsTest, LargeNumbersAreGrouped) {
  // 12,345 inbox items: one made through the repository, the rest copied from it in SQL.
  add("seed", at("2026-03-01T12:00:00Z"));
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(temp.path("store/Library.store").toUtf8().constData(), &other), SQLITE_OK);
  const char *copies = R"(
    CREATE TEMP TABLE copies AS
      WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 12344)
      SELECT ScreenshotItem.*, n.k FROM ScreenshotItem, n;
    UPDATE copies SET id = 'copy-' || k, contentHash = 'copy-' || k;
    ALTER TABLE copies DROP COLUMN k;
    INSERT INTO ScreenshotItem SELECT * FROM copies;)";
  char *error = nullptr;
  const int rc = sqlite3_exec(other, copies, nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(other);
  ASSERT_EQ(rc, SQLITE_OK) << message;

  struct Case {
    QLocale locale;
    QString grouped;
  };
  const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "12,345"},
                        {QLocale(QLocale::German, QLocale::Germany), "12.345"}};
  for (const Case &c : cases) {
    QLocale::setDefault(c.locale);
    InboxStats stats;
    stats.wiring().setStore(store.get());
    EXPECT_EQ(stats.alive(), 12345);
    EXPECT_EQ(stats.libraryNumber(), c.grouped) << c.locale.name().toStdString();
    EXPECT_EQ(stats.inboxNumber(), c.grouped) << c.locale.name().toStdString();
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
