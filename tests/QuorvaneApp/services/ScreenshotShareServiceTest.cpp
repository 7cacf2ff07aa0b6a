/*
 * Checks which file a ScreenshotShareService hands to the desktop for an item, and what it tells
 * the user. Items are real files in a temporary library, some with a user's original elsewhere;
 * they go in through presentPicker and choose, or straight through perform. A fake desktop keeps
 * the URLs it gets, so the tests can see that they lead to the original or to a staged copy
 * outside the library. A second, slow fake shows which thread a desktop call runs on. Messages
 * arrive through onMessage and are collected in order.
 */
#include "QuorvaneApp/services/ScreenshotShareService.h"

#include "TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>

using namespace quorvane;
using Target = ScreenshotShareService::Target;

namespace {

// Keeps the arguments of the latest call of each kind, also when succeed is false, so a test can
// tell a refused call from one that was not made.
struct Recorder : DesktopShare {
  QList<QUrl> copied;
  std::optional<QImage> image;
  QList<QUrl> mailed;
  QList<QUrl> opened;
  QList<QUrl> shown;
  bool succeed = true;
  bool copyToClipboard(const QList<QUrl> &files, const std::optional<QImage> &img) override {
    copied = files;
    image = img;
    return succeed;
  }
  bool composeEmail(const QList<QUrl> &files) override {
    mailed = files;
    return succeed;
  }
  bool openWith(const QUrl &file) override {
    // Wrapped in a list so that expectOutsideLibrary can check it like the others.
    opened = {file};
    return succeed;
  }
  bool showInFileManager(const QList<QUrl> &files) override {
    shown = files;
    return succeed;
  }
};

// The service owns the Recorder; the raw pointer is good as long as the service lives. The
// messages pile up over a test, so a test with several parts clears them or expects the whole
// list.
class ShareServiceTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    library = temp.path("library");
    // item() writes straight into this folder and does not create it.
    QDir().mkpath(library + "/Originals/2026/12");
    auto owned = std::make_unique<Recorder>();
    recorder = owned.get();
    service = std::make_unique<ScreenshotShareService>(library, std::move(owned),
                                                       temp.path("cache/Share"));
    service->onMessage = [this](const QString &m) { messages.append(m); };
    window.resize(800, 600);
  }

  // A managed file (and optionally a user's original of the same bytes).
  ShareResolver::Candidate item(const QString &name, bool withOriginal, bool image = true) {
    // The managed file is named by a fresh id, not by the item's name. A shared file called
    // "Beta.png" therefore shows that staging gave the copy its display name back.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString ext = image ? "png" : "mov";
    const QString managed = library + "/Originals/2026/12/" + id + "." + ext;
    if (image) {
      // A real picture, because copying a single image also hands over its pixels; the 40 by 30
      // size is checked there.
      QImage img(40, 30, QImage::Format_RGB32);
      img.fill(Qt::darkGreen);
      img.save(managed);
    } else {
      QFile f(managed);
      f.open(QIODevice::WriteOnly);
      f.write("not really a movie");
    }
    std::optional<QString> original;
    if (withOriginal) {
      original = temp.path("home/" + name + "." + ext);
      // A copy of the same bytes, so the sizes match; an original whose size differs from the
      // managed file's is passed over.
      QFile::copy(managed, *original);
    }
    return {QUrl::fromLocalFile(managed), original, name + "." + ext};
  }

  // Takes away both files, so that neither the managed file nor the original is left to share.
  static void removeFiles(const ShareResolver::Candidate &c) {
    QFile::remove(c.managedURL.toLocalFile());
    if (c.originalPath)
      QFile::remove(*c.originalPath);
  }

  // Turns the event loop while waiting, so that work the service finishes on the main thread can
  // run; blocking on the future alone would hold that up.
  bool wait(QFuture<bool> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    return future.result();
  }

  // Compares path prefixes and asks that each file exists, so a URL to a copy that was not written
  // fails too. An empty list passes.
  void expectOutsideLibrary(const QList<QUrl> &urls) {
    for (const QUrl &url : urls) {
      EXPECT_FALSE(url.toLocalFile().startsWith(library)) << url.toLocalFile().toStdString();
      EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    }
  }

  QString library;
  Recorder *recorder = nullptr;
  std::unique_ptr<ScreenshotShareService> service;
  QStringList messages;
  QWindow window;
};

} // namespace

TEST_F(ShareServiceTest, TargetsDependOnWhatIsShared) {
  auto titles = [](const QList<ShareResolver::Candidate> &c) {
    QStringList out;
    for (const auto &t : ScreenshotShareService::targetsFor(c))
      out << t.title;
    return out;
  };
  const auto one = item("one", false);
  EXPECT_EQ(titles({one}), (QStringList{"Copy", "Email\u2026", "Open With\u2026",
                                        "Show in File Manager", "Save Copies To\u2026"}));
  // Open With takes one file, so a second item removes it: five targets become four.
  EXPECT_EQ(titles({one, item("two", false)}),
            (QStringList{"Copy", "Email\u2026", "Show in File Manager", "Save Copies To\u2026"}));
  // A single movie gets the same five targets as a single image.
  EXPECT_EQ(titles({item("clip", true, false)}).size(), 5);
}

TEST_F(ShareServiceTest, NothingToShareIsReported) {
  EXPECT_FALSE(service->presentPicker({}, &window, {}, Qt::TopEdge));
  const auto gone = item("gone", true);
  removeFiles(gone);
  EXPECT_FALSE(service->presentPicker({gone}, &window, {}, Qt::TopEdge));
  const auto gone2 = item("gone2", false);
  removeFiles(gone2);
  EXPECT_FALSE(service->presentPicker({gone, gone2}, &window, {}, Qt::TopEdge));
  // One message for each call above: the empty selection and the one lost item both get the
  // singular text, the two lost items the plural one.
  EXPECT_EQ(messages, (QStringList{ScreenshotShareService::kNotFoundOne(),
                                   ScreenshotShareService::kNotFoundOne(),
                                   ScreenshotShareService::kNotFoundMany()}));
  EXPECT_FALSE(service->currentPicker());

  messages.clear();
  // The item is there, but without a window the picker has nowhere to open, which has a message of
  // its own.
  EXPECT_FALSE(service->presentPicker({item("x", false)}, nullptr, {}, Qt::TopEdge));
  EXPECT_EQ(messages, QStringList{ScreenshotShareService::kNoServices()});
  // The menu path reports nothing.
  messages.clear();
  // The loss comes back as a count instead, for the caller to deal with.
  const auto menu = service->menuServices({gone});
  EXPECT_TRUE(menu.services.isEmpty());
  EXPECT_EQ(menu.missing, 1);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ShareServiceTest, PartialSelectionStagesOnlyWhenChosen) {
  const auto a = item("Alpha", true);
  const auto b = item("Beta", false);
  const auto c = item("Gamma", false);
  removeFiles(c);
  // Three go in and Gamma is lost: the picker opens with the other two and the user is told at
  // once.
  ASSERT_TRUE(service->presentPicker({a, b, c}, &window, {}, Qt::BottomEdge));
  EXPECT_EQ(messages, QStringList{ScreenshotShareService::kPartlyMissing()});
  ASSERT_TRUE(service->currentPicker());
  EXPECT_EQ(service->currentPicker()->candidates.size(), 2);
  // An empty rectangle makes the service choose the anchor: 399 plus half of its width of 2 is
  // 400, the middle of the 800 wide window.
  EXPECT_EQ(service->currentPicker()->anchor, QRectF(399, 38, 2, 2));
  // Nothing staged yet.
  EXPECT_FALSE(QDir(temp.path("cache/Share")).exists() &&
               !QDir(temp.path("cache/Share")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));

  EXPECT_TRUE(wait(service->choose(Target::copy)));
  ASSERT_EQ(recorder->copied.size(), 2);
  EXPECT_EQ(recorder->copied[0].toLocalFile(), *a.originalPath); // the user's own file
  EXPECT_EQ(QFileInfo(recorder->copied[1].toLocalFile()).fileName(), "Beta.png");
  expectOutsideLibrary(recorder->copied);
  EXPECT_FALSE(recorder->image); // image data only for a single image
  // Still the one message from opening the picker; choosing does not repeat the warning about
  // Gamma.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(service->currentPicker());
}

TEST_F(ShareServiceTest, OneImageCopiesItsPixelsAndAChangedOriginalIsNotUsed) {
  auto a = item("Shot", true);
  // The original was edited since the import: its size no longer matches.
  QFile original(*a.originalPath);
  ASSERT_TRUE(original.open(QIODevice::Append));
  original.write("extra");
  original.close();
  // The last argument is the number of items already found missing; 0 brings no warning.
  EXPECT_TRUE(wait(service->perform(Target::copy, {a}, 0)));
  ASSERT_EQ(recorder->copied.size(), 1);
  EXPECT_NE(recorder->copied[0].toLocalFile(), *a.originalPath);
  expectOutsideLibrary(recorder->copied);
  ASSERT_TRUE(recorder->image);
  EXPECT_EQ(recorder->image->size(), QSize(40, 30));
}

TEST_F(ShareServiceTest, ManagedFileIsNeverHandedOutWhenStagingFails) {
  // The staging folder cannot be created: a file stands in its way.
  QDir().mkpath(temp.path("cache2"));
  // An empty file where the folder should be makes creating the folder fail, whatever rights the
  // test runs with.
  QFile blocker(temp.path("cache2/Share"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto owned = std::make_unique<Recorder>();
  Recorder *rec = owned.get();
  ScreenshotShareService blocked(library, std::move(owned), temp.path("cache2/Share"));
  QStringList got;
  blocked.onMessage = [&](const QString &m) { got << m; };
  EXPECT_FALSE(wait(blocked.perform(Target::email, {item("Lonely", false)}, 0)));
  // The desktop was not asked at all: with no copy to give, the share ends before it instead of
  // falling back to the managed path.
  EXPECT_TRUE(rec->mailed.isEmpty());
  EXPECT_EQ(got, QStringList{ScreenshotShareService::kNotFoundOne()});
}

TEST_F(ShareServiceTest, TargetsReceiveTheStagedFiles) {
  const auto a = item("One", false);
  const auto b = item("Two", false);
  // Two items are given and one more is counted as missing, so both are mailed and the partial
  // warning appears.
  EXPECT_TRUE(wait(service->perform(Target::email, {a, b}, 1)));
  EXPECT_EQ(recorder->mailed.size(), 2);
  expectOutsideLibrary(recorder->mailed);
  EXPECT_EQ(messages, QStringList{ScreenshotShareService::kPartlyMissing()});

  EXPECT_TRUE(wait(service->perform(Target::showInFileManager, {a}, 0)));
  expectOutsideLibrary(recorder->shown);
  EXPECT_TRUE(wait(service->perform(Target::openWith, {a}, 0)));
  expectOutsideLibrary(recorder->opened);

  const QString folder = temp.path("saved");
  QDir().mkpath(folder);
  EXPECT_TRUE(wait(service->perform(Target::saveCopies, {a}, 0, folder)));
  // The same item saved twice into one folder: the first copy stays One.png and the second becomes
  // One (2).png.
  EXPECT_TRUE(wait(service->perform(Target::saveCopies, {a}, 0, folder)));
  EXPECT_TRUE(QFile::exists(folder + "/One.png"));
  EXPECT_TRUE(QFile::exists(folder + "/One (2).png"));
}

TEST_F(ShareServiceTest, CancelIsSilentAndFailureIsReported) {
  ASSERT_TRUE(
      service->presentPicker({item("A", false)}, &window, QRectF(10, 20, 0, 30), Qt::TopEdge));
  // The given rectangle is kept, but its width of 0 is raised to 1.
  EXPECT_EQ(service->currentPicker()->anchor, QRectF(10, 20, 1, 30));
  // No target means the user cancelled: the future still finishes, with false, and the picker is
  // gone.
  EXPECT_FALSE(wait(service->choose(std::nullopt)));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(service->currentPicker());

  recorder->succeed = false;
  EXPECT_FALSE(wait(service->perform(Target::email, {item("B", false)}, 0)));
  EXPECT_EQ(messages, QStringList{ScreenshotShareService::kFailed()});
}

TEST_F(ShareServiceTest, StagingLeftByAnEarlierRunIsEmptiedAtStart) {
  const QString staging = temp.path("cache/Share2");
  QDir().mkpath(staging + "/OLD");
  QFile leftover(staging + "/OLD/secret.png");
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("x");
  leftover.close();
  // An earlier run's copy is older than this start; one made in the same millisecond would be
  // kept, since only entries strictly older than the limit go.
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  // Done after the file is written, since creating a file in the folder renews the folder's
  // modification time.
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(staging + "/OLD").constData(), hourAgo, 0), 0);
  ScreenshotShareService fresh(library, std::make_unique<Recorder>(), staging);
  // Checked with no wait in between: the emptying is part of the constructor.
  EXPECT_FALSE(QFile::exists(staging + "/OLD/secret.png"));
}

namespace {

// A desktop that takes its time: each call notes its thread and waits until released.
struct SlowDesktop : DesktopShare {
  // Atomic, as the main thread sets it while the thread inside wait() polls it.
  std::atomic<bool> release{false};
  std::atomic<QThread *> calledOn{nullptr};
  bool answer = false;
  // Notes the thread first, so the test can see that the call has begun, then polls every 2 ms.
  // The limit of 5 seconds lets a call made on the main thread end in a failed check rather than
  // hang, since release is set from that thread.
  bool wait() {
    calledOn = QThread::currentThread();
    QDeadlineTimer deadline(5000);
    while (!release && !deadline.hasExpired())
      QThread::msleep(2);
    return answer;
  }
  // Does not wait: it runs on the main thread, which is the one that would have to release it.
  bool copyToClipboard(const QList<QUrl> &, const std::optional<QImage> &) override {
    calledOn = QThread::currentThread();
    return true;
  }
  bool composeEmail(const QList<QUrl> &) override { return wait(); }
  bool openWith(const QUrl &) override { return wait(); }
  bool showInFileManager(const QList<QUrl> &) override { return wait(); }
};

} // namespace

TEST_F(ShareServiceTest, TheWindowNeverWaitsForTheDesktop) {
  struct Case {
    Target target;
    bool taken;
  } const cases[] = {
      {Target::email, false}, {Target::showInFileManager, true}, {Target::openWith, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(ScreenshotShareService::targetTitle(c.target).toStdString());
    auto owned = std::make_unique<SlowDesktop>();
    SlowDesktop *desktop = owned.get();
    desktop->answer = c.taken;
    ScreenshotShareService slow(library, std::move(owned), temp.path("cache/Slow"));
    QStringList said;
    slow.onMessage = [&](const QString &m) { said.append(m); };

    QFuture<bool> future = slow.perform(c.target, {item("Slow", false)}, 0);
    // The main thread keeps turning while the desktop is asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->calledOn.load() != nullptr; }, 10000));
    EXPECT_NE(desktop->calledOn.load(), QThread::currentThread());
    // The desktop call is still held in wait(), so a finished future here would mean its answer
    // was not waited for.
    EXPECT_FALSE(future.isFinished());
    EXPECT_TRUE(said.isEmpty()) << "nothing is reported before the desktop answered";

    desktop->release = true;
    // The desktop's answer becomes the future's result; a refusal also brings the failure message,
    // a success brings none.
    EXPECT_EQ(wait(future), c.taken);
    EXPECT_EQ(said, c.taken ? QStringList() : QStringList{ScreenshotShareService::kFailed()});
  }

  // The clipboard stays on the main thread.
  auto owned = std::make_unique<SlowDesktop>();
  SlowDesktop *desktop = owned.get();
  ScreenshotShareService clipboard(library, std::move(owned), temp.path("cache/Clip"));
  EXPECT_TRUE(wait(clipboard.perform(Target::copy, {item("Clip", false)}, 0)));
  EXPECT_EQ(desktop->calledOn.load(), QThread::currentThread());
}
