#include "QuorvaneApp/shared/WatchStatusText.h"

#include "LibraryKit/ImportPipeline.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(WatchStatusText, ActiveLabelAndHelp) {
  const QStringList paths{"/home/u/Desktop/Quorvane", "/home/u/Pictures/Shots/"};
  EXPECT_EQ(WatchStatusText::watchingLabel(paths), "Watching Quorvane, Shots");
  EXPECT_EQ(WatchStatusText::watchingLabel({}), "Watching ");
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
  EXPECT_EQ(MonitoringStatus::folderMissing("A"), MonitoringStatus::folderMissing("A"));
  EXPECT_NE(MonitoringStatus::folderMissing("A"), MonitoringStatus::folderMissing("B"));
  EXPECT_NE(MonitoringStatus::active(), MonitoringStatus::paused());
}

// Each reason the import gives becomes one sentence a user can act on.
TEST(WatchStatusText, WhyAFileWasNotImported) {
  const std::pair<QString, QString> cases[] = {
      {NotImportedFile::nameNotTextReason, "The name is not valid text: rename the file."},
      {ImportPipeline::timedOutReason, "The file never finished being written."},
      {ImportPipeline::unreadableReason, "The file is not a readable image or video."},
      {ImportPipeline::changedReason, "The file changed while it was being imported."},
      {ImportPipeline::readFailedPrefix + "Permission denied",
       "The file could not be read (Permission denied)."},
      // the store's and the system's own messages, as they come
      {"The disk is full.", "The disk is full."},
      {"the import was interrupted", "The import was interrupted."},
      {"database is locked\n", "Database is locked."},
      {"", "The import failed."},
  };
  for (const auto &[reason, sentence] : cases)
    EXPECT_EQ(WatchStatusText::notImportedReason(reason), sentence) << reason.toStdString();
}

// The count's tooltip names every file with its reason, up to a bound, and says how to retry.
TEST(WatchStatusText, NotImportedHelpNamesEachFileAndWhy) {
  EXPECT_EQ(WatchStatusText::notImportedHelp({}), "");
  const QString shown = QString::fromUtf8("bad\uFFFD name.png");
  EXPECT_EQ(WatchStatusText::notImportedHelp(
                {{shown, NotImportedFile::nameNotTextReason}, {"50% <b>off</b>.png", "%1 %2"}}),
            QString::fromUtf8("Not imported:\n"
                              "bad\uFFFD name.png \u2014 The name is not valid text: rename the "
                              "file.\n"
                              "50% <b>off</b>.png \u2014 %1 %2.\n"
                              "Click to try again."));

  QList<NotImportedFile> many;
  for (int i = 0; i < WatchStatusText::maxListedFiles + 3; ++i)
    many.append({QStringLiteral("shot %1.png").arg(i, 2, 10, QChar(u'0')),
                 ImportPipeline::unreadableReason});
  const QStringList lines = WatchStatusText::notImportedHelp(many).split(u'\n');
  ASSERT_EQ(lines.size(), WatchStatusText::maxListedFiles + 3);
  EXPECT_EQ(lines.at(WatchStatusText::maxListedFiles),
            QString::fromUtf8("shot 11.png \u2014 The file is not a readable image or video."));
  EXPECT_EQ(lines.at(lines.size() - 2), "And 3 more; the log names each.");
}
