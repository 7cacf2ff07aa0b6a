/*
 * Checks bookmarks of folders against real directories in the fixture's temporary location: a
 * bookmark is made from a path, the disk is changed or left alone, and the bookmark is resolved
 * again. The outcome is the same folder, a stale one whose path now leads to another directory, or
 * a FolderBookmarkError.
 */
#include "CaptureKit/FolderBookmarks.h"

#include "CaptureTestSupport.h"
#include "TempHome.h"

#include <QDir>

namespace fb = quorvane::FolderBookmarks;
using quorvane::FolderBookmarkError;

namespace {

class FolderBookmarksTest : public quorvane::test::QuorvaneTest {};

TEST_F(FolderBookmarksTest, ResolvesToTheSameFolder) {
  const QString dir = temp.path("Shots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // The trailing "/./" must not survive: resolving gives the plain path.
  const QByteArray data = fb::makeBookmark(dir + "/./");
  const fb::ResolvedFolder folder = fb::resolve(data);
  EXPECT_EQ(folder.url, dir);
  EXPECT_FALSE(folder.isStale);
}

TEST_F(FolderBookmarksTest, ReplacedFolderIsStale) {
  const QString dir = temp.path("Shots");
  ASSERT_TRUE(QDir().mkpath(dir));
  const QByteArray data = fb::makeBookmark(dir);
  // The old folder still exists elsewhere, so the new one cannot reuse its inode.
  ASSERT_TRUE(QDir().rename(dir, temp.path("Old")));
  ASSERT_TRUE(QDir().mkpath(dir));
  const fb::ResolvedFolder folder = fb::resolve(data);
  EXPECT_EQ(folder.url, dir);
  EXPECT_TRUE(folder.isStale);
  // A bookmark made afresh from the resolved path records the new folder, which clears the
  // staleness.
  EXPECT_FALSE(fb::resolve(fb::makeBookmark(folder.url)).isStale);
}

TEST_F(FolderBookmarksTest, FailuresThrow) {
  const QString dir = temp.path("Shots");
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(quorvane::test::writeFile(temp.path("file.png"), "x"));
  EXPECT_THROW(fb::makeBookmark(temp.path("missing")), FolderBookmarkError);
  EXPECT_THROW(fb::makeBookmark(temp.path("file.png")), FolderBookmarkError);
  EXPECT_THROW(fb::makeBookmark(QString()), FolderBookmarkError);

  const QByteArray data = fb::makeBookmark(dir);
  ASSERT_TRUE(QDir(dir).removeRecursively());
  EXPECT_THROW(fb::resolve(data), FolderBookmarkError);
  // The last entry has an absolute path and both identifiers, so its version alone sets it apart.
  for (const QByteArray &bad :
       {QByteArray(), QByteArray("not json"), QByteArray(R"({"version":1,"path":"rel"})"),
        QByteArray(R"({"version":2,"path":"/tmp","device":"1","inode":"2"})")})
    EXPECT_THROW(fb::resolve(bad), FolderBookmarkError) << bad.constData();
}

} // namespace
