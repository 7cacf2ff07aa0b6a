/*
 * Checks the row that tells the user whether screenshot folders are being watched. Most of it goes
 * through the static present, which turns a plain set of inputs into the texts and symbol of the
 * row, so no folder is watched and no import runs. The last test makes a real model without a
 * coordinator and expects an absent row instead of a crash.
 */
#include "QuorvaneApp/shared/WatchStatusModel.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Presentation = WatchStatusModel::Presentation;

TEST(WatchStatusModel, RowForEachStatus) {
  const QStringList folders = {QStringLiteral("/home/u/Desktop/Quorvane"),
                               QStringLiteral("/home/u/Pictures/Shots")};
  struct Case {
    const char *name;
    // In order: the status, the watched folders, the files imported, the duplicates skipped and
    // the latest message. The count of failed imports is left at its default here.
    WatchStatusModel::Inputs inputs;
    Presentation expected;
  };
  const QList<Case> cases = {
      {"active, nothing imported",
       {MonitoringStatus::active(), folders, 0, 0, std::nullopt},
       {true, QStringLiteral("circle.fill"), QStringLiteral("Watching Quorvane, Shots"), QString(),
        QStringLiteral("Watching /home/u/Desktop/Quorvane, /home/u/Pictures/Shots")}},
      {"active with imports",
       {MonitoringStatus::active(), folders, 3, 1, QStringLiteral("Imported Shot.png")},
       {true, QStringLiteral("circle.fill"), QStringLiteral("Watching Quorvane, Shots"),
        QStringLiteral("3 new this session"),
        QStringLiteral("Watching /home/u/Desktop/Quorvane, /home/u/Pictures/Shots \u00B7 3 "
                       "imported this session \u00B7 1 duplicates skipped \u00B7 Imported "
                       "Shot.png")}},
      {"active, no folders",
       {MonitoringStatus::active(), {}, 0, 0, std::nullopt},
       {true, QStringLiteral("circle.fill"), QStringLiteral("Watching "), QString(),
        QStringLiteral("Watching ")}},
      {"paused",
       {MonitoringStatus::paused(), folders, 3, 0, std::nullopt},
       {false, QStringLiteral("pause.circle"), QStringLiteral("Watching paused"), QString(),
        QString()}},
      {"no folder",
       {MonitoringStatus::noFolder(), {}, 0, 0, std::nullopt},
       {false, QStringLiteral("folder.badge.plus"),
        QStringLiteral("Grant screenshot folder access\u2026"), QString(), QString()}},
      {"folder missing",
       {MonitoringStatus::folderMissing(QStringLiteral("Shots")), folders, 0, 0, std::nullopt},
       {false, QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("Screenshot folder \u201CShots\u201D is missing \u2014 choose one"),
        QString(), QString()}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Presentation got = WatchStatusModel::present(c.inputs);
    EXPECT_EQ(got.active, c.expected.active);
    EXPECT_EQ(got.text, c.expected.text);
    // The paused case has 3 imports but expects no count and no help text: both belong to the
    // active row.
    EXPECT_EQ(got.newCount, c.expected.newCount);
    EXPECT_EQ(got.helpText, c.expected.helpText);
    // The symbol is compared on inactive rows only, so the one given in the active cases is not
    // checked.
    if (!c.expected.active)
      EXPECT_EQ(got.symbol, c.expected.symbol);
  }
}

// Files that could not be imported are counted on every row, the active one or not.
TEST(WatchStatusModel, FilesThatCouldNotBeImportedAreCountedOnAnyRow) {
  const QStringList folders = {QStringLiteral("/home/u/Desktop/Quorvane")};
  for (const MonitoringStatus &status : {MonitoringStatus::active(), MonitoringStatus::paused()}) {
    SCOPED_TRACE(int(status.kind));
    WatchStatusModel::Inputs inputs{status, folders, 0, 0, std::nullopt};
    // Zero gives an empty text rather than "0 not imported", so the row has nothing to show. This
    // also relies on the count starting at zero, as the initialiser above leaves it out.
    EXPECT_EQ(WatchStatusModel::present(inputs).failedCount, QString());
    inputs.failedImportCount = 1;
    EXPECT_EQ(WatchStatusModel::present(inputs).failedCount, QStringLiteral("1 not imported"));
    inputs.failedImportCount = 3;
    EXPECT_EQ(WatchStatusModel::present(inputs).failedCount, QStringLiteral("3 not imported"));
  }
}

TEST(WatchStatusModel, AbsentWithoutACoordinator) {
  WatchStatusModel model(nullptr);
  // Without arguments, present says whether there is a row at all; it is a different function from
  // the static one used above.
  EXPECT_FALSE(model.present());
  EXPECT_TRUE(model.text().isEmpty());
  model.activate(); // nothing to do, nothing breaks
}

} // namespace
} // namespace quorvane::test
