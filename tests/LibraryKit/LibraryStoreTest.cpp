/*
 * Checks a store that keeps media files below one root folder and names them by relative path. The
 * tests build such paths from an id and a date, write source files beside the root, and hand them
 * to the store with a SHA-256 hash to be copied in. Outcomes are read back through the store's own
 * path lookup, so a relative path is the key that ties the steps together. Failed copies and
 * deletions are judged by what is left on disk as well as by the error thrown.
 */
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/FileHasher.h"
#include "LibraryKit/FileSystemError.h"
#include "LibraryKit/LibraryError.h"
#include "QuorvaneCore/Uuid.h"

#include "LibraryTestSupport.h"
#include "TempHome.h"

using namespace quorvane;
using quorvane::test::QuorvaneTest;
using quorvane::test::readFile;
using quorvane::test::writeFile;

namespace {
// The id is parsed from lower case while the expected text is upper case, so the path checks also
// pin the letter case used in file names.
const QUuid kId = *parseUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString kIdText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
} // namespace

// GoogleTest builds a new fixture for each test, so no test sees files left by another. The base
// class is constructed first, which is why temp can already be used to initialise the store.
class LibraryStoreTest : public QuorvaneTest {
protected:
  LibraryStore store{temp.path(QStringLiteral("library"))};
};

TEST_F(LibraryStoreTest, LaysOutOriginalsByLocalYearAndMonthAndThumbnailsFlat) {
  // Noon in the middle of the month stays in March in whichever zone the machine runs.
  const QDateTime march(QDate(2025, 3, 14), QTime(12, 0), Qt::LocalTime);
  EXPECT_EQ(store.originalDestination(kId, march, QStringLiteral("png")),
            QStringLiteral("Originals/2025/03/") + kIdText + QStringLiteral(".png"));
  // A null date is accepted and filed under 1970/01 instead of being refused.
  EXPECT_EQ(store.originalDestination(kId, QDateTime(), QStringLiteral("mov")),
            QStringLiteral("Originals/1970/01/") + kIdText + QStringLiteral(".mov"));
  EXPECT_EQ(store.thumbnailDestination(kId), QStringLiteral("Thumbnails/") + kIdText + ".jpg");
  EXPECT_EQ(store.absoluteURL(QStringLiteral("Thumbnails/x.jpg")),
            temp.path(QStringLiteral("library/Thumbnails/x.jpg")));

  // The month is the device's: 31 March 23:59 in Los Angeles is already April in UTC.
  quorvane::test::ScopedTimeZone zone("America/Los_Angeles");
  // Los Angeles is seven hours behind UTC on this date, so 23:59 on 31 March becomes 06:59 on 1
  // April. The store is given the UTC value and must turn it back to local time to arrive at 03.
  const QDateTime lateMarch = QDateTime(QDate(2024, 3, 31), QTime(23, 59), Qt::LocalTime).toUTC();
  // Guards the setup: if the zone had not taken effect, the month could still be 3 and the next
  // check would prove nothing.
  ASSERT_EQ(lateMarch.date().month(), 4);
  EXPECT_TRUE(store.originalDestination(kId, lateMarch, QStringLiteral("png"))
                  .startsWith(QStringLiteral("Originals/2024/03/")));
}

TEST_F(LibraryStoreTest, DefaultRootIsCreatedInTheDataFolder) {
  const QString root = LibraryStore::defaultRoot();
  EXPECT_EQ(root, QDir(temp.dataHome()).filePath(QStringLiteral("Quorvane")));
  // The test makes no folder itself, so asking for the default root must be enough to have it on
  // disk.
  EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST_F(LibraryStoreTest, CopyInVerifiedCopiesAndProvesTheFile) {
  const QString source = temp.path(QStringLiteral("in/shot.png"));
  // The size is 3145733 bytes, five more than 3 MiB, so a copy that works in power-of-two blocks
  // ends on a partial one.
  writeFile(source, QByteArray(3 * 1024 * 1024 + 5, 'x'));
  const QString relative = store.originalDestination(kId, QDateTime::currentDateTimeUtc(), "png");

  // The year and month folders are not prepared here; the copy has to succeed without the caller
  // making them.
  store.copyInVerified(source, relative, FileHasher::sha256(source));

  EXPECT_TRUE(store.fileExists(relative));
  EXPECT_EQ(readFile(store.absoluteURL(relative)), readFile(source));
  // The source must survive, since this is a copy and not a move.
  EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(LibraryStoreTest, CopyInVerifiedNeverTouchesAnExistingDestination) {
  const QString source = temp.path(QStringLiteral("in/shot.png"));
  writeFile(source, "new content");
  const QString relative = QStringLiteral("Originals/2025/03/") + kIdText + ".png";
  writeFile(store.absoluteURL(relative), "existing");

  try {
    // The hash is the right one for the source, which leaves the occupied destination as the only
    // reason to refuse.
    store.copyInVerified(source, relative, FileHasher::sha256(source));
    // Reached only when nothing was thrown. FAIL also returns from the test, so the checks after
    // the catch block are then skipped.
    FAIL() << "expected destinationExists";
  } catch (const LibraryError &error) {
    EXPECT_EQ(error.kind(), LibraryError::Case::destinationExists);
    // The detail is the relative path, not the absolute one, and the message is built from it.
    EXPECT_EQ(error.detail(), relative);
    EXPECT_EQ(error.message(), relative + QStringLiteral(" already exists in the library."));
  }
  EXPECT_EQ(readFile(store.absoluteURL(relative)), QByteArray("existing"));
}

TEST_F(LibraryStoreTest, CopyWithTheWrongHashLeavesNothingBehind) {
  const QString source = temp.path(QStringLiteral("in/shot.png"));
  writeFile(source, "content");
  const QString relative = QStringLiteral("Originals/2025/03/") + kIdText + ".png";

  try {
    // The source holds "content" but the hash belongs to "other", so the bytes copy without
    // trouble and only the comparison can fail.
    store.copyInVerified(source, relative, FileHasher::sha256(QByteArray("other")));
    FAIL() << "expected copyVerificationFailed";
  } catch (const LibraryError &error) {
    EXPECT_EQ(error.kind(), LibraryError::Case::copyVerificationFailed);
    EXPECT_EQ(error.message(), QStringLiteral("shot.png didn't copy into the library intact."));
  }
  // A leftover file would make a later copy to the same path fail with destinationExists.
  EXPECT_FALSE(store.fileExists(relative));
}

TEST_F(LibraryStoreTest, CopyOfAMissingSourceFailsWithoutADestination) {
  const QString relative = QStringLiteral("Originals/2025/03/") + kIdText + ".png";
  // The hash has the 64 digits of a SHA-256 in hex. A source that can't be read is reported as
  // FileSystemError, which keeps it apart from a failed verification.
  EXPECT_THROW(store.copyInVerified(temp.path("in/gone.png"), relative, QString(64, '0')),
               FileSystemError);
  EXPECT_FALSE(store.fileExists(relative));
}

TEST_F(LibraryStoreTest, DeleteFilesSkipsAbsentPathsAndIgnoresMissingFiles) {
  const QString managed = QStringLiteral("Originals/2025/03/a.png");
  const QString thumbnail = QStringLiteral("Thumbnails/a.jpg");
  auto makeBoth = [&] {
    writeFile(store.absoluteURL(managed), "m");
    writeFile(store.absoluteURL(thumbnail), "t");
  };

  // Called once only: each step below works on what the previous one left.
  makeBoth();
  store.deleteFiles(std::nullopt, std::nullopt);
  EXPECT_TRUE(store.fileExists(managed));
  EXPECT_TRUE(store.fileExists(thumbnail));

  // The two arguments are independent, so leaving out the thumbnail must keep it.
  store.deleteFiles(managed, std::nullopt);
  EXPECT_FALSE(store.fileExists(managed));
  EXPECT_TRUE(store.fileExists(thumbnail));

  // The managed file is already gone: nothing is reported and the thumbnail still goes.
  store.deleteFiles(managed, thumbnail);
  EXPECT_FALSE(store.fileExists(thumbnail));
}

TEST_F(LibraryStoreTest, DeleteFilesRemovesNothingOutsideTheLibrary) {
  // A stored path is outside input: whatever it says, only files inside the root go.
  const QString outside = temp.path(QStringLiteral("outside"));
  writeFile(outside + QStringLiteral("/victim.png"), "keep");
  QDir().mkpath(store.rootURL + QStringLiteral("/Originals"));
  // Asserted because without the link the path through it would name nothing, and the victim would
  // survive for the wrong reason.
  ASSERT_TRUE(QFile::link(outside, store.rootURL + QStringLiteral("/Originals/link")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.png"),
                          store.rootURL + QStringLiteral("/Thumbnails-victim.jpg")));
  const char *const paths[] = {
      "../outside/victim.png",              // climbs out
      "Originals/../../outside/victim.png", // climbs out after a step in
      "Originals/link/victim.png",          // a folder link leading out
      "Thumbnails-victim.jpg",              // a file link leading out
  };
  for (const char *path : paths) {
    SCOPED_TRACE(path);
    // The same path goes in both positions, so the managed file and the thumbnail are held to the
    // same rule.
    store.deleteFiles(QString::fromLatin1(path), QString::fromLatin1(path));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/victim.png")));
    EXPECT_FALSE(store.resolveInside(QString::fromLatin1(path)).has_value());
  }
  // An absolute path is the remaining way to name a file elsewhere, tried in both positions too.
  const QString absolute = outside + QStringLiteral("/victim.png");
  store.deleteFiles(absolute, absolute);
  EXPECT_TRUE(QFile::exists(absolute));

  // No a.png was created in this test, so resolving a path inside the root doesn't depend on the
  // file being there.
  EXPECT_EQ(store.resolveInside(QStringLiteral("Originals/2025/03/a.png")),
            store.absoluteURL(QStringLiteral("Originals/2025/03/a.png")));
}

// Needs no fixture, as the errors are built directly and touch no files. The texts are compared
// whole, so any change of wording has to be made here as well.
TEST(LibraryErrorTest, MessagesOfEveryCase) {
  EXPECT_EQ(LibraryError::unreadableImage("a.png").message(),
            QStringLiteral("a.png couldn't be read as an image."));
  EXPECT_EQ(LibraryError::thumbnailWriteFailed("B.jpg").message(),
            QStringLiteral("A preview for B.jpg couldn't be created."));
  EXPECT_EQ(LibraryError::copyVerificationFailed("c.mov").message(),
            QStringLiteral("c.mov didn't copy into the library intact."));
  EXPECT_EQ(LibraryError::destinationExists("Originals/2025/03/D.png").message(),
            QStringLiteral("Originals/2025/03/D.png already exists in the library."));
}
