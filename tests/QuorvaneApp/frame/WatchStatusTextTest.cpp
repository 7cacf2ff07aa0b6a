/*
 * Checks the wording built from the watched folders, the session's counts and the monitoring
 * status, by calling static functions on fixed input.
 */
#include "QuorvaneApp/frame/WatchStatusText.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(WatchStatusText, ActiveLabelAndHelp) {
  // The second path ends in a slash. The label must still find "Shots" as its last part, while the
  // help text prints the path unchanged.
  const QStringList paths{"/home/u/Desktop/Quorvane", "/home/u/Pictures/Shots/"};
  EXPECT_EQ(WatchStatusText::watchingLabel(paths), "Watching Quorvane, Shots");
  EXPECT_EQ(WatchStatusText::watchingLabel({}), "Watching ");
  // Zero counts and a missing last event drop their parts together with the separators, so the
  // paths stand alone.
  EXPECT_EQ(WatchStatusText::helpText(paths, 0, 0, std::nullopt),
            "Watching /home/u/Desktop/Quorvane, /home/u/Pictures/Shots/");
  EXPECT_EQ(WatchStatusText::newCount(0), "");
  EXPECT_EQ(WatchStatusText::newCount(3), "3 new this session");
  EXPECT_EQ(WatchStatusText::helpText({"/a"}, 3, 1, QStringLiteral("Imported shot.png")),
            QString::fromUtf8("Watching /a \u00B7 3 imported this session \u00B7 1 duplicates "
                              "skipped \u00B7 Imported shot.png"));
}

TEST(WatchStatusText, ProblemRows) {
  EXPECT_EQ(WatchStatusText::row(MonitoringStatus::paused()).text, "Watching paused");
  EXPECT_EQ(WatchStatusText::row(MonitoringStatus::paused()).symbol, "pause.circle");
  EXPECT_EQ(WatchStatusText::row(MonitoringStatus::noFolder()).text,
            QString::fromUtf8("Grant screenshot folder access\u2026"));
  EXPECT_EQ(WatchStatusText::row(MonitoringStatus::folderMissing("Shots")).text,
            QString::fromUtf8("Screenshot folder \u201CShots\u201D is missing \u2014 choose one"));
  // Equality takes in the folder's name as well as the kind of status, so a change of missing
  // folder counts as a change.
  EXPECT_EQ(MonitoringStatus::folderMissing("A"), MonitoringStatus::folderMissing("A"));
  EXPECT_NE(MonitoringStatus::folderMissing("A"), MonitoringStatus::folderMissing("B"));
  EXPECT_NE(MonitoringStatus::active(), MonitoringStatus::paused());
}
