/*
 * Checks that item dates are split into days at a zone's own midnight, and that those days then
 * become titled grid rows. The plain tests give a TimelineGrouping a fixed clock, zone and locale,
 * so that "Today" and "Yesterday" do not depend on when or where they run. The fixture test takes
 * a grouping through a store and an ItemListModel, where each day is cut further into rows by the
 * column count. The last test checks the arithmetic of the column widths by itself.
 */
#include "QuorvaneApp/shared/TimelineGrouping.h"
#include "QuorvaneApp/shared/GridLayoutMath.h"
#include "QuorvaneApp/shared/ItemListModel.h"

#include "BrowsingFixture.h"

using namespace quorvane;

namespace {

const QTimeZone kBerlin("Europe/Berlin");
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The moment is copied into the clock, so the grouping stays usable after this function returns
// and gets the same answer however often it asks.
TimelineGrouping at(const QString &iso, const QTimeZone &zone = kBerlin) {
  const QDateTime now = QDateTime::fromString(iso, Qt::ISODate);
  return TimelineGrouping(
      zone, [now] { return now; }, kEnglish);
}

class TimelineModelTest : public test::BrowsingTest {};

} // namespace

TEST(TimelineGroupingTest, SplitsAtLocalMidnightAndNamesDays) {
  // 23:59 and 00:01 Berlin time (UTC+1 in March) are two days.
  const auto grouping = at("2026-03-03T10:00:00Z");
  const QList<QDateTime> dates{
      QDateTime::fromString("2026-03-02T23:01:00Z", Qt::ISODate), // 00:01 on the 3rd
      QDateTime::fromString("2026-03-02T22:59:00Z", Qt::ISODate), // 23:59 on the 2nd
      QDateTime::fromString("2026-03-02T20:00:00Z", Qt::ISODate),
      QDateTime::fromString("2026-02-27T09:00:00Z", Qt::ISODate),
  };
  const auto groups = grouping.group(dates);
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0], (TimelineGrouping::DayGroup{QDate(2026, 3, 3), {0}}));
  EXPECT_EQ(groups[1], (TimelineGrouping::DayGroup{QDate(2026, 3, 2), {1, 2}}));
  EXPECT_EQ(groups[2].day, QDate(2026, 2, 27));
  EXPECT_EQ(grouping.dayLabel(groups[0].day), "Today");
  EXPECT_EQ(grouping.dayLabel(groups[1].day), "Yesterday");
  EXPECT_EQ(grouping.dayLabel(groups[2].day), "Friday, February 27, 2026");

  // The same moments in UTC fall on other days.
  const auto utc = at("2026-03-03T10:00:00Z", QTimeZone::utc());
  // The first three dates all lie on 2 March in UTC, so they make one day and 27 February makes
  // the other.
  EXPECT_EQ(utc.group(dates).size(), 2);
}

TEST(TimelineGroupingTest, FutureDaysComeFirstAndKeepListOrderWithinADay) {
  const auto grouping = at("2026-03-03T10:00:00Z");
  const QList<QDateTime> dates{
      QDateTime::fromString("2026-03-03T08:00:00Z", Qt::ISODate),
      QDateTime::fromString("2026-03-09T08:00:00Z", Qt::ISODate), // future
      QDateTime::fromString("2026-03-03T09:00:00Z", Qt::ISODate), // later, but listed after
  };
  const auto groups = grouping.group(dates);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].day, QDate(2026, 3, 9));
  EXPECT_EQ(grouping.dayLabel(groups[0].day), "Monday, March 9, 2026");
  // The item of 09:00 stays behind the one of 08:00: days are put newest first, but the items
  // within a day are not sorted.
  EXPECT_EQ(groups[1].indices, (QList<qsizetype>{0, 2}));
}

TEST(TimelineGroupingTest, MidnightIsWhereLabelsRollOver) {
  const auto before = at("2026-03-02T22:59:00Z"); // 23:59 local
  EXPECT_EQ(before.msecsToNextMidnight(), 60'000);
  EXPECT_EQ(before.dayLabel(QDate(2026, 3, 2)), "Today");
  const auto after = at("2026-03-02T23:01:00Z"); // 00:01 local
  EXPECT_EQ(after.dayLabel(QDate(2026, 3, 2)), "Yesterday");
}

TEST_F(TimelineModelTest, RowsFollowDaysColumnsAndTheClock) {
  add("late", at("2026-03-02T22:59:00Z"));
  add("early", at("2026-03-02T23:01:00Z"));
  add("same day 1", at("2026-03-02T10:00:00Z"));
  add("same day 2", at("2026-03-02T09:00:00Z"));
  // This is 00:30 on 3 March in Berlin. The clocks below read the variable by reference, so it is
  // declared before the model and can be moved on later.
  QDateTime now = at("2026-03-02T23:30:00Z");
  AppModel app;
  ItemListModel model;
  model.times()->setGrouping(TimelineGrouping(
      kBerlin, [&now] { return now; }, kEnglish));
  model.wiring().setStore(store.get());
  model.wiring().setAppModel(&app);
  model.setSection(SidebarItem(SidebarItem::Kind::timeline));
  model.setGrouped(true);
  model.setColumns(2);
  const auto labels = [&] {
    QStringList out;
    const GridRowsModel *rows = model.rows();
    for (int row = 0; row < rows->count(); ++row)
      out << rows->dayLabel(row) + QStringLiteral(":") + QString::number(rows->cells(row).size());
    return out;
  };
  // Yesterday holds three items, which two columns cut into rows of 2 and 1; both rows carry the
  // day's title.
  EXPECT_EQ(labels(), (QStringList{"Today:1", "Yesterday:2", "Yesterday:1"}));
  // After midnight the model is told again (its timer fires) and the titles move on.
  now = at("2026-03-03T23:30:00Z");
  model.times()->setGrouping(TimelineGrouping(
      kBerlin, [&now] { return now; }, kEnglish));
  EXPECT_EQ(labels().first(), "Yesterday:1");
  // A flat grid has one row per `columns` items and no titles.
  model.setGrouped(false);
  model.setColumns(3);
  EXPECT_EQ(labels(), (QStringList{":3", ":1"}));
}

TEST(GridLayoutMathTest, AdaptiveColumns) {
  struct Case {
    qreal width;
    int columns;
    qreal columnWidth;
  };
  // As many 230-pt columns as fit with 16-pt gaps, each widened up to 320 pt.
  const Case cases[] = {{100, 1, 100}, {230, 1, 230},  {475, 1, 320},  {476, 2, 230}, {700, 2, 320},
                        {722, 3, 230}, {1000, 4, 238}, {2000, 8, 236}, {0, 1, 0}};
  // The counts follow the whole part of (width + 16) / 246, and are at least 1: 475 gives 491 /
  // 246, so one column, while 476 gives exactly two, each (476 - 16) / 2 = 230 wide.
  for (const Case &c : cases) {
    const int columns = GridLayoutMath::columnCount(c.width);
    EXPECT_EQ(columns, c.columns) << c.width;
    EXPECT_DOUBLE_EQ(GridLayoutMath::columnWidth(c.width, columns), c.columnWidth) << c.width;
  }
  // Two columns at the 320 limit and one gap of 16 make 656.
  EXPECT_DOUBLE_EQ(GridLayoutMath::gridWidth(700), 656); // centred in the wider area
}
