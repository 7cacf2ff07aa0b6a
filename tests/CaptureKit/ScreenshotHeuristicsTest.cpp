/*
 * Checks how a file name, the allowed extensions, the ignore patterns and the screenshots-only
 * flag combine into a verdict, and how a PNG's own metadata can take the place of a telling name.
 * Most cases go through judge, which puts meaningless content under the name so that the name
 * alone decides; writePng makes real images for the cases where the Software text decides. The
 * patterns handed to setToolNamePatterns stay in force for later calls of evaluate, so the last
 * test sets them before its table, sets them again after writing a settings file, and finally
 * clears them.
 */
#include "CaptureKit/ScreenshotHeuristics.h"

#include "CaptureTestSupport.h"
#include "Platform/ScreenshotLocation.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace sh = quorvane::ScreenshotHeuristics;
using quorvane::test::writeFile;
using sh::Verdict;

namespace {

// As the tables use them, the first flag says whether the file is taken at all and the second
// whether it counts as a screenshot.
constexpr Verdict kRejected{false, false};
constexpr Verdict kScreenshot{true, true};
constexpr Verdict kOther{true, false};
// Equal in value to kRejected. The second name marks rows that fail only because nothing shows
// them to be screenshots: IMG_0001.png gives this with screenshotsOnly on and kOther with it off.
constexpr Verdict kOtherScreenshotsOnly{false, false};

class ScreenshotHeuristicsTest : public quorvane::test::QuorvaneTest {
protected:
  // Evaluates a name in the temp folder; the file exists but carries no mark.
  Verdict judge(const QString &name, const QSet<QString> &allowed, const QStringList &ignore = {},
                bool screenshotsOnly = true) {
    const QString path = temp.path(name);
    writeFile(path, "not an image");
    return sh::evaluate(path, allowed, ignore, screenshotsOnly);
  }

  // An empty optional leaves the Software key out of the file altogether, which is a different
  // case from a key with some other program's name.
  QString writePng(const QString &name, const std::optional<QString> &software) {
    const QString path = temp.path(name);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QImageWriter writer(path, "png");
    // Has to come before write, which puts the text into the file together with the image.
    if (software)
      writer.setText(QStringLiteral("Software"), *software);
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so do not
    // compile in a function that returns a QString.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
  }
};

TEST_F(ScreenshotHeuristicsTest, RulesInOrder) {
  const QSet<QString> png{"png"};
  const QSet<QString> pngMov{"png", "mov"};
  struct Case {
    QString name;
    QSet<QString> allowed;
    QStringList ignore;
    bool screenshotsOnly;
    Verdict expected;
  };
  const QString decomposedE = QStringLiteral("e\u0301");
  // A row is built so that one rule alone can explain its verdict. The hidden ".Screenshot
  // 2024-05-01.png" has an allowed extension and a telling name, and its screenshotsOnly is off,
  // so only the leading dot is left to reject it. Rows that differ in one field show that field's
  // effect: "Screenshot.PNG" passes with png allowed and fails with jpg.
  const Case cases[] = {
      // hidden and temporary names, whatever the allowed set
      {".DS_Store", {"ds_store", ""}, {}, false, kRejected},
      {".Screenshot 2024-05-01.png", png, {}, false, kRejected},
      {"Screenshot 2024-05-01.png.download", {"png", "download"}, {}, false, kRejected},
      {"capture.TMP", {"tmp"}, {}, false, kRejected},
      // extension, compared lower-cased
      {"Screenshot.PNG", png, {}, true, kScreenshot},
      {"Screenshot.PNG", {"jpg"}, {}, true, kRejected},
      {"Screenshot", png, {}, true, kRejected},
      // ignore patterns: lower-cased substrings; empty ones ignore nothing
      {"my screenshot.png", png, {"Screenshot"}, true, kRejected},
      {"Screenshot 1.png", png, {""}, true, kScreenshot},
      {"Screenshot_draft.png", png, {"*draft"}, true, kScreenshot}, // not a wildcard
      // names in several languages
      {"Bildschirmfoto 2024-05-01 um 10.00.00.png", png, {}, true, kScreenshot},
      {"Capture d\u2019\u00e9cran 2024.png", png, {}, true, kScreenshot},
      {"Capture d'\u00e9cran 2024.png", png, {}, true, kScreenshot},
      {"Capture d'" + decomposedE + "cran 2024.png", png, {}, true, kScreenshot},
      {"Grabaci\u00f3n de pantalla.mov", pngMov, {}, true, kScreenshot},
      {"\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8 2024.png",
       png,
       {},
       true,
       kScreenshot},
      {"\u0421\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430.png",
       png,
       {},
       true,
       kScreenshot},
      {"Screen Recording 2024-05-01.mov", pngMov, {}, true, kScreenshot},
      {"Screencast from 2024-05-01 10-00-00.mov", pngMov, {}, true, kScreenshot},
      {"Screencast.mov", pngMov, {}, true, kOtherScreenshotsOnly},
      // white space after the extension is no part of it
      {"Screenshot 1.png ", png, {}, true, kScreenshot},
      {"Screenshot 1.png\t", png, {}, true, kScreenshot},
      {"trailing space.png ", png, {}, false, kOther},
      {"Screenshot 1.png x", png, {}, false, kRejected},
      {"Screenshot 1.png.tmp ", {"png", "tmp"}, {}, false, kRejected},
      // anything else depends on the folder
      {"IMG_0001.png", png, {}, true, kOtherScreenshotsOnly},
      {"IMG_0001.png", png, {}, false, kOther},
  };
  // A failed row does not end the loop, so one run reports them all, each with its name.
  for (const Case &c : cases)
    EXPECT_EQ(judge(c.name, c.allowed, c.ignore, c.screenshotsOnly), c.expected)
        << c.name.toStdString();
}

TEST_F(ScreenshotHeuristicsTest, PatternsAreTwentyTwoFoldedStrings) {
  const QStringList &patterns = sh::screenshotNamePatterns();
  // Fatal on a mismatch, since first and last below must not be called on an empty list.
  ASSERT_EQ(patterns.size(), 22);
  EXPECT_EQ(patterns.first(), "screenshot");
  EXPECT_EQ(patterns.last(), "screencast from");
  // Folding a pattern once more must change nothing. A pattern kept in another form could not be
  // found in a name that has been folded.
  for (const QString &p : patterns)
    EXPECT_EQ(p, sh::foldedName(p));
}

TEST_F(ScreenshotHeuristicsTest, ScreenCaptureMarkFromPngSoftwareKey) {
  const QSet<QString> allowed{"png", "jpg"};
  struct Case {
    const char *name;
    std::optional<QString> software;
    bool marked;
  };
  // The IMG_ names say nothing of a screenshot, so a good verdict can come only from the Software
  // text. The GIMP row shows that having such a text is not enough, and the last row covers a PNG
  // without one.
  const Case cases[] = {
      {"IMG_0001.png", QStringLiteral("gnome-screenshot"), true},
      {"IMG_0002.png", QStringLiteral("Spectacle 22.12"), true},
      {"IMG_0003.png", QStringLiteral("GIMP 2.10"), false},
      {"IMG_0004.png", std::nullopt, false},
  };
  for (const Case &c : cases) {
    const QString path = writePng(c.name, c.software);
    EXPECT_EQ(sh::hasScreenCaptureMark(path), c.marked) << c.name;
    EXPECT_EQ(sh::evaluate(path, allowed, {}, true), c.marked ? kScreenshot : kRejected) << c.name;
  }
  // The mark is never consulted for a name that is ignored or of the wrong type.
  const QString marked = writePng("IMG_0005.png", QStringLiteral("gnome-screenshot"));
  // Each of these two calls differs in one argument from the loop's calls that gave kScreenshot:
  // here the pattern "img_" matches IMG_0005.png once lower-cased, and below png is missing from
  // the allowed set.
  EXPECT_EQ(sh::evaluate(marked, allowed, {"img_"}, true), kRejected);
  EXPECT_EQ(sh::evaluate(marked, {"jpg"}, {}, true), kRejected);
  // Only the chunks ahead of the pixels are read: a PNG still being written (cut inside its
  // image data) already shows its mark.
  const QString partial = writePng("IMG_0006.png", QStringLiteral("gnome-screenshot"));
  QFile cut(partial);
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  // Gives the offset of the chunk's type letters, or -1 when there are none, which the next check
  // catches before the offset is used as a size.
  const qsizetype idat = cut.readAll().indexOf("IDAT");
  ASSERT_GT(idat, 0);
  // Keeps the four letters of IDAT and two bytes after them. With IDAT at offset 100 the file ends
  // at 106, inside the image data but behind the text chunk.
  ASSERT_TRUE(cut.resize(idat + 6));
  cut.close();
  EXPECT_TRUE(sh::hasScreenCaptureMark(partial));
  // A JPEG that merely has the PNG name is not marked, nor is a missing file.
  ASSERT_TRUE(writeFile(temp.path("fake.png"), "\xff\xd8\xff\xe0 not a png"));
  EXPECT_FALSE(sh::hasScreenCaptureMark(temp.path("fake.png")));
  EXPECT_FALSE(sh::hasScreenCaptureMark(temp.path("absent.png")));
}

// The names the screenshot tools of Linux desktops give their captures by default, as each
// wrote them here, in a folder watched for screenshots only. Flameshot's come from its own
// "filenamePattern" setting and carry no other mark.
TEST_F(ScreenshotHeuristicsTest, DefaultNamesOfTheLinuxScreenshotTools) {
  // All folders lie under the temporary home, so the settings of whoever runs the test have no
  // influence on the patterns.
  quorvane::ScreenshotLocation::Environment env;
  env.home = temp.home();
  env.configHome = temp.configHome();
  env.pictures = temp.home() + "/Pictures";
  // Builds a new ScreenshotLocation on each call and hands its patterns over in place of the
  // earlier ones, so a settings file written in between can take effect.
  const auto useToolSettings = [&] {
    sh::setToolNamePatterns(quorvane::ScreenshotLocation(env).toolFileNamePatterns());
  };
  // No Flameshot settings have been written at this point, so the table below runs against the
  // default pattern.
  useToolSettings();
  // webm is here for the GNOME recorder's row, which would otherwise be rejected for its extension
  // whatever its name.
  const QSet<QString> allowed{"png", "jpg", "webm"};
  struct Case {
    const char *tool;
    QString name;
    Verdict verdict;
  };
  // Real names stand next to near misses that fix how strict the match is. For scrot, "_scrot_001"
  // passes but "_scrot_1" does not, so its counter needs more than one digit, and "copy of" before
  // a full scrot name spoils it, so finding the pattern somewhere inside the name is not enough.
  const Case cases[] = {
      {"GNOME Shell", "Screenshot From 2026-12-14 10-00-00.png", kScreenshot},
      {"GNOME Shell recorder", "Screencast From 2026-12-14 10-00-00.webm", kScreenshot},
      {"gnome-screenshot", "Screenshot from 2026-12-14 18-56-09.png", kScreenshot},
      {"Spectacle", "Screenshot_20261214_185628.png", kScreenshot},
      {"Flameshot", "2026-12-14_19-07.png", kScreenshot},
      {"Flameshot, same minute", "2026-12-14_19-07_1.png", kScreenshot},
      {"Flameshot as JPEG", "2026-12-14_19-07.jpg", kScreenshot},
      {"Xfce Screenshooter", "Screenshot_2026-12-14_17-27-33.png", kScreenshot},
      {"ksnip", "ksnip_20261214-172733.png", kScreenshot},
      {"scrot", "2026-12-16-014221_1600x1000_scrot.png", kScreenshot},
      {"scrot, name taken", "2026-12-16-014221_1600x1000_scrot_000.png", kScreenshot},
      {"scrot, taken twice", "2026-12-16-014221_1600x1000_scrot_001.png", kScreenshot},
      {"scrot, large screen", "2026-12-16-014221_15360x8640_scrot.png", kScreenshot},
      {"scrot's date and size alone", "2026-12-16-014221_1600x1000.png", kOtherScreenshotsOnly},
      {"not scrot's counter", "2026-12-16-014221_1600x1000_scrot_1.png", kOtherScreenshotsOnly},
      {"scrot's thumbnail", "2026-12-16-014221_1600x1000_scrot-thumb.png", kOtherScreenshotsOnly},
      {"no time", "2026-12-16_1600x1000_scrot.png", kOtherScreenshotsOnly},
      {"words before", "copy of 2026-12-16-014221_1600x1000_scrot.png", kOtherScreenshotsOnly},
      {"the word alone", "scrot.png", kOtherScreenshotsOnly},
      {"grim", "20261216_21h24m05s_grim.png", kScreenshot},
      {"grim as JPEG", "20261216_21h24m05s_grim.jpg", kScreenshot},
      {"grim's date alone", "20261216_21h24m05s.png", kOtherScreenshotsOnly},
      {"not grim's time", "20261216_2124_grim.png", kOtherScreenshotsOnly},
      {"words before grim's", "edited 20261216_21h24m05s_grim.png", kOtherScreenshotsOnly},
      {"grimshot", "2026-12-16T21:24:05,123456789+01:00.png", kScreenshot},
      {"grimshot, west of UTC", "2026-12-16T21:24:05,123456789-05:00.png", kScreenshot},
      {"grimshot, UTC", "2026-12-16T21:24:05,000000001+00:00.png", kScreenshot},
      {"grimshot's date to the second", "2026-12-16T21:24:05+01:00.png", kOtherScreenshotsOnly},
      {"grimshot's date, no zone", "2026-12-16T21:24:05,123456789.png", kOtherScreenshotsOnly},
      {"camera", "IMG_20261214_172733.jpg", kOtherScreenshotsOnly},
      {"photo", "holiday.png", kOtherScreenshotsOnly},
      {"dated photo", "2026-12-14.png", kOtherScreenshotsOnly},
      {"seconds: not Flameshot's", "2026-12-14_19-07-33.png", kOtherScreenshotsOnly},
      {"hidden Flameshot name", ".2026-12-14_19-07.png", kRejected},
  };
  for (const Case &c : cases)
    EXPECT_EQ(judge(c.name, allowed), c.verdict) << c.tool << ": " << c.name.toStdString();

  // A pattern of the user's own replaces the default one.
  ASSERT_TRUE(QDir().mkpath(temp.configHome() + "/flameshot"));
  // The pattern uses date codes: for 14 December 2026 at 19:07, "capture %d.%m.%Y %H%M" becomes
  // "capture 14.12.2026 1907", the name judged below.
  ASSERT_TRUE(writeFile(temp.configHome() + "/flameshot/flameshot.ini",
                        "[General]\nfilenamePattern=capture %d.%m.%Y %H%M\n"));
  // Writing the file changes nothing by itself; the patterns have to be read and set again.
  useToolSettings();
  EXPECT_EQ(judge("capture 14.12.2026 1907.png", allowed), kScreenshot);
  EXPECT_EQ(judge("2026-12-14_19-07.png", allowed), kOtherScreenshotsOnly);

  // With the list empty, the name accepted a moment ago fails again, which shows that it passed
  // through the setting alone. It also keeps these patterns from reaching tests that run later in
  // the same process.
  sh::setToolNamePatterns({});
  EXPECT_EQ(judge("capture 14.12.2026 1907.png", allowed), kOtherScreenshotsOnly);
  // scrot, grim and grimshot have no setting: their names need none.
  EXPECT_EQ(judge("2026-12-16-014221_1600x1000_scrot.png", allowed), kScreenshot);
  EXPECT_EQ(judge("20261216_21h24m05s_grim.png", allowed), kScreenshot);
  EXPECT_EQ(judge("2026-12-16T21:24:05,123456789+01:00.png", allowed), kScreenshot);
}

} // namespace
