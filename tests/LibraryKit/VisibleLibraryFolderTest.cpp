#include "LibraryKit/VisibleLibraryFolder.h"
#include "LibraryKit/FileSystemError.h"

#include "LibraryTestSupport.h"
#include "TempHome.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;
using quorvane::test::QuorvaneTest;
using quorvane::test::readFile;
using quorvane::test::writeFile;

namespace {

const QDateTime kMarch(QDate(2025, 3, 14), QTime(10, 30), Qt::LocalTime);

// Marks a folder append-only: files can be added but none renamed or removed, even by root.
class AppendOnlyFolder {
public:
  explicit AppendOnlyFolder(const QString &path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_APPEND_FL;
      active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~AppendOnlyFolder() {
    int flags = 0;
    if (active_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0)
      ::close(fd_);
  }
  bool active() const { return active_; }

private:
  int fd_ = -1;
  bool active_ = false;
};

dev_t deviceOf(const QString &path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_dev;
}

} // namespace

class VisibleLibraryFolderTest : public QuorvaneTest {
protected:
  QString root = temp.path(QStringLiteral("Desktop/Quorvane"));
  VisibleLibraryFolder folder{root};
  QString month = root + QStringLiteral("/2025/03");

  QString dropAtRoot(const QString &name, const QByteArray &content) {
    const QString path = root + QLatin1Char('/') + name;
    writeFile(path, content);
    return path;
  }
};

TEST_F(VisibleLibraryFolderTest, DefaultRootIsOnTheDesktopAndEnsureExistsCreatesIt) {
  const QString expected = QDir(temp.home()).filePath(QStringLiteral("Desktop/Quorvane"));
  EXPECT_EQ(VisibleLibraryFolder::defaultRoot(), expected);
  EXPECT_FALSE(QFileInfo::exists(expected));
  VisibleLibraryFolder desktop(expected);
  desktop.ensureExists();
  desktop.ensureExists();
  EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(VisibleLibraryFolderTest, NumberedNamesGoBeforeTheLastExtension) {
  const std::pair<const char *, const char *> cases[] = {
      {"shot.png", "shot (2).png"},
      {"README", "README (2)"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {".hidden", ".hidden (2)"},
      {"trailing.", "trailing. (2)"},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(VisibleLibraryFolder::numberedName(name, 2), QString(expected)) << name;
  EXPECT_EQ(VisibleLibraryFolder::numberedName("shot.png", 1), QStringLiteral("shot.png"));
}

TEST_F(VisibleLibraryFolderTest, NamesWrittenIntoTheFolderAreSanitised) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("line\nbreak.png"), QStringLiteral("linebreak.png")},
      {QStringLiteral("\x01"
                      "bell\x07.png"),
       QStringLiteral("bell.png")},
      {QStringLiteral(".hidden.png"), QStringLiteral("hidden.png")},
      {QStringLiteral("..."), QStringLiteral("Untitled")},
      {QStringLiteral("a/b.png"), QStringLiteral("ab.png")},
      {QStringLiteral("Screenshot 2025-03-14 at 10.30.00.png"),
       QStringLiteral("Screenshot 2025-03-14 at 10.30.00.png")},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(VisibleLibraryFolder::sanitisedName(name), expected) << name.toStdString();

  EXPECT_EQ(folder.fileAway(dropAtRoot(QStringLiteral("odd\nname.png"), "x"), kMarch),
            month + "/oddname.png");
  EXPECT_EQ(folder.fileAway(dropAtRoot(QStringLiteral(".dot.png"), "y"), kMarch),
            month + "/dot.png");
  EXPECT_EQ(folder.organizedDestination(QStringLiteral("\tdot.png"), kMarch),
            month + "/dot (2).png");
}

TEST_F(VisibleLibraryFolderTest, FilingTheSameNamesTwiceNeverOverwrites) {
  QStringList filed;
  for (int i = 1; i <= 3; ++i)
    filed << folder.fileAway(dropAtRoot("shot.png", QByteArray::number(i)), kMarch);
  filed << folder.fileAway(dropAtRoot("README", "r1"), kMarch);
  filed << folder.fileAway(dropAtRoot("README", "r2"), kMarch);
  filed << folder.fileAway(dropAtRoot("archive.tar.gz", "a1"), kMarch);
  filed << folder.fileAway(dropAtRoot("archive.tar.gz", "a2"), kMarch);

  const QStringList expected{"shot.png",   "shot (2).png",   "shot (3).png",      "README",
                             "README (2)", "archive.tar.gz", "archive.tar (2).gz"};
  ASSERT_EQ(filed.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_EQ(filed[i], month + QLatin1Char('/') + expected[i]);
  // Every file kept its own content, and nothing is left at the root.
  EXPECT_EQ(readFile(month + "/shot.png"), QByteArray("1"));
  EXPECT_EQ(readFile(month + "/shot (2).png"), QByteArray("2"));
  EXPECT_EQ(readFile(month + "/shot (3).png"), QByteArray("3"));
  EXPECT_EQ(readFile(month + "/README (2)"), QByteArray("r2"));
  EXPECT_EQ(readFile(month + "/archive.tar (2).gz"), QByteArray("a2"));
  EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 0);
}

// A name as long as a name may be (255 bytes) filed twice: the second gives up the end of its
// base, a whole character at a time, for its " (2)", and is filed like any other.
TEST_F(VisibleLibraryFolderTest, ALongestNameFiledTwiceStillGetsItsNumber) {
  const QString base = QString(120, QChar(u'a')) + QString::fromUtf8("\u00e9").repeated(65);
  const QString name = base + ".png"; // 120 + 130 + 4 bytes
  ASSERT_EQ(QFile::encodeName(name).size(), 254);
  const QString first = folder.fileAway(dropAtRoot(name, "1"), kMarch);
  const QString second = folder.fileAway(dropAtRoot(name, "2"), kMarch);
  EXPECT_EQ(first, month + "/" + name);
  const QString secondName = QFileInfo(second).fileName();
  EXPECT_TRUE(secondName.endsWith(" (2).png")) << secondName.toStdString();
  EXPECT_LE(QFile::encodeName(secondName).size(), VisibleLibraryFolder::nameMaxBytes);
  EXPECT_TRUE(name.startsWith(secondName.chopped(8))); // whole characters of the base
  EXPECT_EQ(readFile(second), QByteArray("2"));
  EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 0);
}

TEST_F(VisibleLibraryFolderTest, OrganizedDestinationSkipsTakenNamesAndCreatesTheMonth) {
  EXPECT_EQ(folder.organizedDestination("shot.png", kMarch), month + "/shot.png");
  EXPECT_TRUE(QFileInfo(month).isDir());
  writeFile(month + "/shot.png", "a");
  writeFile(month + "/shot (2).png", "b");
  EXPECT_EQ(folder.organizedDestination("shot.png", kMarch), month + "/shot (3).png");
  // A dangling symbolic link also takes its name.
  QFile::link(month + "/nowhere", month + "/shot (3).png");
  EXPECT_EQ(folder.organizedDestination("shot.png", kMarch), month + "/shot (4).png");
}

TEST_F(VisibleLibraryFolderTest, AFileAlreadyInItsMonthStaysPut) {
  writeFile(month + "/shot.png", "filed");
  const QString same = month + QStringLiteral("/./shot.png");
  EXPECT_EQ(folder.fileAway(same, kMarch), same);
  EXPECT_EQ(readFile(month + "/shot.png"), QByteArray("filed"));
  EXPECT_FALSE(QFileInfo::exists(month + "/shot (2).png"));

  // In another month's folder it moves.
  const QString april = root + QStringLiteral("/2025/04/late.png");
  writeFile(april, "late");
  EXPECT_EQ(folder.fileAway(april, kMarch), month + "/late.png");
  EXPECT_FALSE(QFileInfo::exists(april));
}

TEST_F(VisibleLibraryFolderTest, AcrossFileSystemsTheFileIsCopiedVerifiedAndRemoved) {
  QTemporaryDir shm(QStringLiteral("/dev/shm/quorvane-test-XXXXXX"));
  if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(temp.root()))
    GTEST_SKIP() << "no second file system to move across";
  VisibleLibraryFolder other(shm.path() + QStringLiteral("/Quorvane"));
  const QString source = temp.path(QStringLiteral("Screenshots/shot.png"));
  const QByteArray content(2 * 1024 * 1024 + 3, 'q');
  writeFile(source, content);
  writeFile(shm.path() + "/Quorvane/2025/03/shot.png", "someone else's");

  const QString filed = other.fileAway(source, kMarch);

  EXPECT_EQ(filed, shm.path() + "/Quorvane/2025/03/shot (2).png");
  EXPECT_EQ(readFile(filed), content);
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(readFile(shm.path() + "/Quorvane/2025/03/shot.png"), QByteArray("someone else's"));
}

TEST_F(VisibleLibraryFolderTest, WhenTheOriginalCannotBeRemovedItsCopyIsStillReturned) {
  const QString inbox = temp.path(QStringLiteral("Screenshots"));
  const QString source = inbox + QStringLiteral("/shot.png");
  writeFile(source, "pixels");
  AppendOnlyFolder guard(inbox);
  if (!guard.active())
    GTEST_SKIP() << "cannot mark a folder append-only here";

  const QString filed = folder.fileAway(source, kMarch);

  EXPECT_EQ(filed, month + "/shot.png");
  EXPECT_EQ(readFile(filed), QByteArray("pixels"));
  EXPECT_TRUE(QFileInfo::exists(source)); // left beside its copy
}

TEST_F(VisibleLibraryFolderTest, AVanishedFileFailsAndLeavesNoPartialCopy) {
  const QString missing = temp.path(QStringLiteral("Screenshots/gone.png"));
  EXPECT_THROW(folder.fileAway(missing, kMarch), FileSystemError);
  EXPECT_TRUE(QDir(month).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(VisibleLibraryFolderTest, AMonthFolderThatCannotBeMadeIsAFileSystemError) {
  writeFile(root + "/2025", "a file where the year folder belongs");
  EXPECT_THROW(folder.fileAway(dropAtRoot("shot.png", "x"), kMarch), FileSystemError);
  EXPECT_TRUE(QFileInfo::exists(root + "/shot.png"));
}

TEST_F(VisibleLibraryFolderTest, ContainsOnlyWhatLiesBelowTheRoot) {
  const std::pair<QString, bool> cases[] = {
      {root, false},
      {root + "/", false},
      {root + "Extra/shot.png", false},
      {temp.path("Desktop/shot.png"), false},
      {root + "/shot.png", true},
      {root + "/2025/03/shot.png", true},
      {root + "/2025/../shot.png", true},
      {root + "/2025/../../Quorvane2/x.png", false},
  };
  for (const auto &[path, expected] : cases)
    EXPECT_EQ(folder.contains(path), expected) << path.toStdString();
}
