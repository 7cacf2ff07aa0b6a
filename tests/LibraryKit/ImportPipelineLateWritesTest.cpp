#include "LibraryKit/ImportPipeline.h"

#include "EventLoop.h"
#include "ImageTestSupport.h"
#include "LibraryKit/FileHasher.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace quorvane {
namespace {

using Outcome = ImportPipeline::Outcome;

QByteArray jpegBytes(int seed) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  test::screenshotImage(640, 400, seed).save(&buffer, "JPG", 95);
  return bytes;
}

QStringList filesUnder(const QString &folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext())
    found << it.next();
  found.sort();
  return found;
}

// A tool that closes its file halfway and opens it again a moment later. The wait for a finished
// file is left out here (it answers at once), as where a file's first part looks finished: what
// is tested is what follows once such a part became an item.
class ImportPipelineLateWritesTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    stack = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    libraryRoot = temp.path("library");
    visibleRoot = temp.path("Desktop/Quorvane");
    inbox = temp.path("Pictures");
    QDir().mkpath(libraryRoot);
    QDir().mkpath(inbox);
    pipeline = std::make_unique<ImportPipeline>(
        LibraryStore(libraryRoot), *stack, VisibleLibraryFolder(visibleRoot),
        [](const QString &, std::chrono::milliseconds, double, std::chrono::milliseconds) {
          return QtFuture::makeReadyFuture(ImportPipeline::Stability::stable);
        });
  }

  Outcome run(const QString &path) { return wait(pipeline->process(path)); }

  static Outcome wait(QFuture<Outcome> future) {
    EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 30000));
    if (!future.isFinished() || future.resultCount() == 0)
      return Outcome::failed({ImportReason::Kind::unexpected, QStringLiteral("<no outcome>")});
    return future.result();
  }

  std::optional<ScreenshotItem> item(const QUuid &id) {
    return ScreenshotRepository(*stack).find(id);
  }

  std::unique_ptr<PersistenceStack> stack;
  QString libraryRoot, visibleRoot, inbox;
  std::unique_ptr<ImportPipeline> pipeline;
};

// The first half was made an item and filed into the visible folder; the writer then opens the
// old name again and writes the rest: alone (appending), after a hole as long as the first half
// (writing at an offset), or the whole file again. The rest is joined back: one item equal to
// the finished file, the filed original whole, nothing left under the old name, no second item.
TEST_F(ImportPipelineLateWritesTest, TheRestWrittenUnderTheFiledNameIsJoinedBack) {
  enum class Rest { appended, atAnOffset, wholeAgain };
  const std::pair<Rest, const char *> cases[] = {
      {Rest::appended, "appended"},
      {Rest::atAnOffset, "at an offset"},
      {Rest::wholeAgain, "whole again"},
  };
  int seed = 10;
  for (const auto &[rest, label] : cases) {
    SCOPED_TRACE(label);
    const QByteArray whole = jpegBytes(++seed);
    const qsizetype half = whole.size() / 2;
    const QString path = inbox + QStringLiteral("/Screenshot %1.jpg").arg(seed);
    test::writeFile(path, whole.left(half));
    const Outcome first = run(path);
    ASSERT_EQ(first.kind, Outcome::Kind::imported) << first.reason.logText().toStdString();
    const QString filed = item(first.id)->originalSourcePath.value_or(QString());
    ASSERT_TRUE(filed.startsWith(visibleRoot + "/")) << filed.toStdString();
    ASSERT_FALSE(QFile::exists(path));

    QSignalSpy remade(pipeline.get(), &ImportPipeline::remade);
    switch (rest) {
    case Rest::appended:
      test::writeFile(path, whole.mid(half));
      break;
    case Rest::atAnOffset:
      test::writeFile(path, QByteArray(half, '\0') + whole.mid(half));
      break;
    case Rest::wholeAgain:
      test::writeFile(path, whole);
      break;
    }
    EXPECT_EQ(run(path), Outcome::alreadyImported(first.id));
    EXPECT_EQ(remade.count(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(test::readFile(filed), whole);
    const std::optional<ScreenshotItem> made = item(first.id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->contentHash, FileHasher::sha256(whole));
    EXPECT_EQ(made->fileSize, whole.size());
    EXPECT_EQ(test::readFile(libraryRoot + "/" + made->managedRelPath), whole);
  }
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 3);
  // Only the three whole originals, their copies and previews: no half left anywhere.
  EXPECT_EQ(filesUnder(visibleRoot).size(), 3);
  EXPECT_EQ(filesUnder(libraryRoot + "/Originals").size(), 3);
  EXPECT_EQ(filesUnder(libraryRoot + "/Thumbnails").size(), 3);
}

// Under the old name after the window, or a picture of its own in the window: a capture of its
// own, imported as such; the filed one is left as it is.
TEST_F(ImportPipelineLateWritesTest, ACaptureOfItsOwnUnderTheSameNameIsNotJoined) {
  const QByteArray firstBytes = jpegBytes(1);
  const QByteArray secondBytes = jpegBytes(2);
  const QString path = inbox + "/Screenshot 2026-12-14 09-00.jpg";
  test::writeFile(path, firstBytes);
  const Outcome first = run(path);
  ASSERT_EQ(first.kind, Outcome::Kind::imported);
  const QString filed = *item(first.id)->originalSourcePath;

  test::writeFile(path, secondBytes);
  const Outcome second = run(path);
  ASSERT_EQ(second.kind, Outcome::Kind::imported) << second.reason.logText().toStdString();
  EXPECT_NE(second.id, first.id);
  EXPECT_EQ(test::readFile(filed), firstBytes);
  EXPECT_EQ(item(first.id)->contentHash, FileHasher::sha256(firstBytes));

  pipeline->setStabilityTiming({20ms, 0.0, 1500ms, 0ms}); // no window: nothing is watched
  const QString later = inbox + "/Screenshot later.jpg";
  const QByteArray laterBytes = jpegBytes(3);
  test::writeFile(later, laterBytes.left(laterBytes.size() / 2));
  ASSERT_EQ(run(later).kind, Outcome::Kind::imported);
  test::writeFile(later, laterBytes.mid(laterBytes.size() / 2));
  EXPECT_EQ(run(later).kind, Outcome::Kind::skipped); // the rest alone is no picture
}

// A file that is not filed (the settings keep originals where they are) and that its writer goes
// on with after its import: the item is made again from the whole file, under its id.
TEST_F(ImportPipelineLateWritesTest, AnOriginalLeftInPlaceThatGrowsMakesItsItemAgain) {
  SettingsRepository settings(*stack);
  SettingsData data = settings.load();
  data.capture.originalFileBehavior = OriginalFileBehavior::leaveInPlace;
  settings.save(data);
  const QByteArray whole = jpegBytes(4);
  const QString path = inbox + "/Screenshot in place.jpg";
  test::writeFile(path, whole.left(whole.size() / 2));
  const Outcome first = run(path);
  ASSERT_EQ(first.kind, Outcome::Kind::imported);

  QSignalSpy remade(pipeline.get(), &ImportPipeline::remade);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  ASSERT_EQ(file.write(whole.mid(whole.size() / 2)), whole.size() - whole.size() / 2);
  file.close();
  ASSERT_TRUE(test::spinUntil([&] { return remade.count() >= 1; }, 20000));
  EXPECT_EQ(remade.first().first().value<QUuid>(), first.id);
  ASSERT_TRUE(test::spinUntil(
      [&] { return item(first.id)->contentHash == FileHasher::sha256(whole); }, 20000));
  EXPECT_EQ(item(first.id)->fileSize, whole.size());
  EXPECT_EQ(ScreenshotRepository(*stack).fetchAlive().size(), 1);
  EXPECT_EQ(test::readFile(path), whole);
}

} // namespace
} // namespace quorvane
