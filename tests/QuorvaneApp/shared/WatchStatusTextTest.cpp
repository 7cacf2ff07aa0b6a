/*
 * Checks the wording of the watch status: the label and tooltip while folders are watched, the
 * rows for problems, and the explanations for files that were not imported. The functions turn
 * values into text and are called directly, without a model or a window. An ImportReason becomes a
 * sentence through notImportedReason, and notImportedHelp sets such sentences behind the file
 * names to make one tooltip. Reading older reason texts back into kinds is checked here as well.
 */
#include "QuorvaneApp/shared/WatchStatusText.h"

#include "LibraryKit/ImportPipeline.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(WatchStatusText, ActiveLabelAndHelp) {
  // The second path ends in a slash on purpose: the label still has to find "Shots" as its last
  // part, while the help text keeps the path as given.
  const QStringList paths{"/home/u/Desktop/Quorvane", "/home/u/Pictures/Shots/"};
  EXPECT_EQ(WatchStatusText::watchingLabel(paths), "Watching Quorvane, Shots");
  EXPECT_EQ(WatchStatusText::watchingLabel({}), "Watching ");
  EXPECT_EQ(WatchStatusText::helpText(paths, 0, 0, std::nullopt),
            "Watching /home/u/Desktop/Quorvane, /home/u/Pictures/Shots/");
  EXPECT_EQ(WatchStatusText::newCount(0), "");
  EXPECT_EQ(WatchStatusText::newCount(3), "3 new this session");
  // The parts are joined by middle dots, and a part with nothing to tell is left out: with both
  // counts at 0 and no message, only the paths remain above.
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
  // The folder's name is part of the comparison, so a change from one missing folder to another
  // counts as a new status.
  EXPECT_NE(MonitoringStatus::folderMissing("A"), MonitoringStatus::folderMissing("B"));
  EXPECT_NE(MonitoringStatus::active(), MonitoringStatus::paused());
}

// Each reason the import gives becomes one sentence a user can act on; the system's own words
// stay inside a sentence of ours that says what failed.
TEST(WatchStatusText, WhyAFileWasNotImported) {
  using K = ImportReason::Kind;
  // The system's words are tidied before they go into the brackets: the line break after "database
  // is locked" and the full stop after "No space left on device" are dropped, as the sentence
  // brings its own. A reason without a kind reads like an unexpected one.
  const std::pair<ImportReason, QString> cases[] = {
      {{K::nameNotText}, "The name is not valid text: rename the file."},
      {{K::neverFinished}, "The file never finished being written."},
      {{K::empty}, "The file is empty."},
      {{K::cutShort}, "The file ends before its picture does: it was not written whole."},
      {{K::unreadable}, "The file is not a readable image or video."},
      {{K::changed}, "The file changed while it was being imported."},
      {{K::readFailed, "Permission denied"}, "The file could not be read (Permission denied)."},
      {{K::notAFile}, "It is not a file that can hold a picture (a pipe, a socket or a device)."},
      {{K::brokenLink}, "It is a link that leads nowhere or round in a loop."},
      {{K::noExtension}, "The name has no extension such as .png: add one to import the file."},
      {{K::libraryFiles, "No space left on device."},
       "The file could not be put into the library (No space left on device)."},
      {{K::store, "database is locked\n"},
       "The library could not save the item (database is locked)."},
      {{K::interrupted}, "The import was interrupted."},
      {{K::unexpected}, "The import failed."},
      {{}, "The import failed."},
  };
  for (const auto &[reason, sentence] : cases)
    EXPECT_EQ(WatchStatusText::notImportedReason(reason), sentence)
        << reason.logText().toStdString();
  // Reasons kept in the import queue by earlier versions read as the same kinds.
  EXPECT_EQ(ImportReason::fromLegacyText("file never finished writing"),
            ImportReason(K::neverFinished));
  // The known prefix decides the kind, and what follows it is kept as the detail.
  EXPECT_EQ(ImportReason::fromLegacyText("couldn't read file: Permission denied"),
            ImportReason(K::readFailed, "Permission denied"));
  // A text that matches no known wording is kept whole as the detail, so nothing of it is lost.
  EXPECT_EQ(ImportReason::fromLegacyText("disk I/O error"),
            ImportReason(K::unexpected, "disk I/O error"));
}

// The count's tooltip names every file with its reason, up to a bound, and says how to retry.
TEST(WatchStatusText, NotImportedHelpNamesEachFileAndWhy) {
  EXPECT_EQ(WatchStatusText::notImportedHelp({}), "");
  const QString shown = QString::fromUtf8("bad\uFFFD name.png");
  // Names and details have to come out unchanged. A "%1" in them must not be taken for a
  // placeholder when the text is put together, and the tags in the name stay plain characters.
  EXPECT_EQ(WatchStatusText::notImportedHelp(
                {{shown, {ImportReason::Kind::nameNotText}},
                 {"50% <b>off</b>.png", {ImportReason::Kind::unexpected, "%1 %2"}}}),
            QString::fromUtf8("Not imported:\n"
                              "bad\uFFFD name.png \u2014 The name is not valid text: rename the "
                              "file.\n"
                              "50% <b>off</b>.png \u2014 The import failed (%1 %2).\n"
                              "Click to try again."));

  QList<NotImportedFile> many;
  // Three files more than the tooltip lists, so the list has to be cut. Numbers are padded to two
  // digits, starting with "shot 00.png".
  for (int i = 0; i < WatchStatusText::maxListedFiles + 3; ++i)
    many.append({QStringLiteral("shot %1.png").arg(i, 2, 10, QChar(u'0')),
                 {ImportReason::Kind::unreadable}});
  const QStringList lines = WatchStatusText::notImportedHelp(many).split(u'\n');
  // One heading, the listed files, the line for the rest and the hint to click: the bound plus 3
  // lines.
  ASSERT_EQ(lines.size(), WatchStatusText::maxListedFiles + 3);
  // The heading takes index 0, so the index equal to the bound is the last file listed. Files
  // count from 0, so "shot 11" there means that 12 are listed.
  EXPECT_EQ(lines.at(WatchStatusText::maxListedFiles),
            QString::fromUtf8("shot 11.png \u2014 The file is not a readable image or video."));
  EXPECT_EQ(lines.at(lines.size() - 2), "And 3 more; the log names each.");
}
