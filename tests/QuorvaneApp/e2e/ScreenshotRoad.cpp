// The road of a screenshot through the real services, in one process: the screenshot tool's
// folder and the visible folder watched, files written the way screenshot tools write them,
// and every result checked from the outside, in the files and databases on disk.

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include "../CoordinatorTestSupport.h"
#include "OutsideChecks.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace quorvane;
using Kind = ImportPipeline::Outcome::Kind;

namespace {

using test::filesWithBytes;
using test::OutsideView;
using test::readAll;
using test::screenshotPng;
using test::sha256;
using test::WriteStyle;

class EndToEnd : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QSettings().clear();
    QDir().mkpath(pictures());
  }
  void TearDown() override { stop(); }

  QString pictures() const { return temp.home() + "/Pictures"; }
  QString visible() const { return temp.home() + "/Desktop/Quorvane"; }

  ScreenshotLocation::Environment env() const {
    ScreenshotLocation::Environment e;
    e.home = temp.home();
    e.configHome = temp.configHome();
    e.pictures = pictures();
    e.currentDesktop = QStringLiteral("XFCE");
    return e;
  }

  // Builds the services in the application's order and wires an import as the application
  // does: into the index, then a kick of the OCR queue. The hub takes it from there.
  void start() {
    stack = std::make_unique<PersistenceStack>();
    services = std::make_unique<AppServices>(*stack);
    services->removeLegacySampleRecords();

    ImportCoordinator::Options o;
    o.visibleFolderRoot = visible();
    o.screenshotLocation = std::make_shared<ScreenshotLocation>(env());
    ScreenshotDestination destination(env());
    destination.setExecutableFinder([](const QString &) { return false; });
    o.destination = destination;
    if (timing)
      o.stabilityTiming = *timing;
    coordinator = std::make_unique<ImportCoordinator>(*stack, std::move(o));
    QObject::connect(coordinator.get(), &ImportCoordinator::candidateHandled, coordinator.get(),
                     [this](const QString &path, const ImportPipeline::Outcome &outcome) {
                       handled.append({QFileInfo(path).fileName(), outcome});
                     });
    coordinator->onImported = [this](const QUuid &id) {
      const QList<ScreenshotItem> found = services->items({id});
      if (!found.isEmpty())
        services->searchUpkeep().reindexSoon(found.first());
      services->ocr().kick(false);
    };
    ASSERT_TRUE(test::spinFuture(services->startupFinished()));
  }

  // Quits: what the application owns goes in reverse order, whatever is still running.
  void stop() {
    coordinator.reset();
    services.reset();
    stack.reset();
    handled.clear();
  }

  void write(const QString &path, const QByteArray &bytes, WriteStyle style) {
    const QString failure = test::writeScreenshot(path, bytes, style, temp.path("elsewhere"),
                                                  [](int ms) { test::spinFor(ms); });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  }

  qsizetype outcomes(Kind kind) const {
    return std::count_if(handled.begin(), handled.end(),
                         [kind](const auto &h) { return h.second.kind == kind; });
  }
  bool waitOutcomes(Kind kind, qsizetype count, int timeoutMs = 30000) {
    return test::spinUntil([&] { return outcomes(kind) >= count; }, timeoutMs);
  }
  QString describeHandled() const {
    QStringList parts;
    for (const auto &[name, outcome] : handled)
      parts << name + "=" + QString::number(int(outcome.kind)) + " " + outcome.reason.logText();
    return parts.join("; ");
  }

  QString storePath() const { return temp.dataHome() + "/Quorvane/Library.store"; }
  QString libraryRoot() const { return temp.dataHome() + "/Quorvane"; }
  QString indexPath() const { return libraryRoot() + "/SearchIndex.sqlite"; }

  // True once no OCR is pending or running and the processor is idle.
  bool waitOcrDrained(int timeoutMs) {
    return test::spinUntil(
        [&] {
          if (services->ocr().isDraining())
            return false;
          OutsideView db(storePath());
          return db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw IN "
                          "('pending','running')") == "0";
        },
        timeoutMs);
  }

  // The ids whose index entry matches the word, read straight from the index file.
  QStringList indexHits(const QString &word) const { return test::indexHits(indexPath(), word); }

  // The OCR state of every item and job, for failure messages.
  std::string ocrState() {
    OutsideView db(storePath());
    QStringList lines;
    for (const QStringList &row :
         db.rows("SELECT originalFilename, ocrStatusRaw FROM ScreenshotItem ORDER BY importDate"))
      lines << row.join('=');
    for (const QStringList &row :
         db.rows("SELECT screenshotID, jobTypeRaw, statusRaw, attemptCount, "
                 "errorMessage FROM ProcessingJob"))
      lines << "job " + row.join(' ');
    lines << QStringLiteral("draining=%1").arg(services->ocr().isDraining());
    return lines.join("; ").toStdString();
  }

  std::optional<ImportPipeline::StabilityTiming> timing;
  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<ImportCoordinator> coordinator;
  QList<QPair<QString, ImportPipeline::Outcome>> handled;
};

struct Shot {
  QString name;
  QString word; // only this screenshot carries it
  WriteStyle style;
  QByteArray bytes;
};

TEST_F(EndToEnd, ScreenshotsReachLibraryTextIndexMarkdownAndVisibleFolder) {
  start();
  if (HasFatalFailure())
    return;
  ASSERT_EQ(coordinator->watchedPaths(),
            (QStringList{visible(), pictures(), pictures() + "/Screenshots"}));
  {
    SettingsRepository settings(*stack);
    SettingsData data = settings.load();
    data.markdown.automatic = true;
    settings.save(data);
  }

  QList<Shot> shots = {
      {"Screenshot from 2026-12-14 09-00-01.png", "quillfeather", WriteStyle::hiddenRename, {}},
      {"Screenshot from 2026-12-14 09-00-02.png", "marigolds", WriteStyle::chunked, {}},
      {"Screenshot from 2026-12-14 09-00-03.png", "lanternfish", WriteStyle::copiedIn, {}},
  };
  for (Shot &shot : shots) {
    shot.bytes = screenshotPng({"Release notes for " + shot.word, "Status: ready to ship"});
    write(pictures() + "/" + shot.name, shot.bytes, shot.style);
    if (HasFatalFailure())
      return;
  }
  ASSERT_TRUE(waitOutcomes(Kind::imported, 3)) << describeHandled().toStdString();
  EXPECT_EQ(handled.size(), 3) << describeHandled().toStdString();
  ASSERT_TRUE(waitOcrDrained(60000)) << ocrState();

  OutsideView db(storePath());
  ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem"), "3");
  const test::LibraryOnDisk library{libraryRoot(), pictures(), visible()};
  for (const Shot &shot : shots) {
    SCOPED_TRACE(shot.name.toStdString());
    test::expectImported(library, shot.name, shot.word, shot.bytes);
  }

  // The search the views use finds the same item.
  const QFuture<QList<SearchHit>> hits = services->searchUpkeep().search(shots[1].word);
  ASSERT_TRUE(test::spinFuture(hits));
  ASSERT_EQ(hits.result().size(), 1);
  EXPECT_EQ(
      uuidString(hits.result().first().id),
      db.value("SELECT id FROM ScreenshotItem WHERE contentHash = ?", {sha256(shots[1].bytes)}));

  // The same bytes again, under another name: a duplicate, nothing new stored.
  write(pictures() + "/Screenshot from 2026-12-14 09-00-09.png", shots[0].bytes,
        WriteStyle::copiedIn);
  ASSERT_TRUE(waitOutcomes(Kind::duplicate, 1)) << describeHandled().toStdString();
  EXPECT_EQ(coordinator->sessionDuplicateCount(), 1);
  EXPECT_EQ(OutsideView(storePath()).value("SELECT count(*) FROM ScreenshotItem"), "3");
  EXPECT_EQ(indexHits(shots[0].word).size(), 1);
}

TEST_F(EndToEnd, RestartImportsWhatArrivedWhileClosedAndLosesNothing) {
  start();
  if (HasFatalFailure())
    return;
  const QByteArray before = screenshotPng({"Before the restart: pelicans"});
  write(pictures() + "/Screenshot from 2026-12-14 10-00-00.png", before, WriteStyle::hiddenRename);
  ASSERT_TRUE(waitOutcomes(Kind::imported, 1)) << describeHandled().toStdString();
  // Quit at once, maybe in the middle of recognising text.
  stop();

  // While closed: a screenshot in the tool's folder, an image dropped into the visible one.
  QThread::msleep(20);
  const QByteArray whileClosed = screenshotPng({"Arrived while closed: walruses"});
  write(pictures() + "/Screenshot from 2026-12-14 10-05-00.png", whileClosed,
        WriteStyle::hiddenRename);
  const QByteArray dropped = screenshotPng({"Dropped in the folder: narwhals"});
  write(visible() + "/diagram.png", dropped, WriteStyle::copiedIn);

  start();
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(waitOutcomes(Kind::imported, 2)) << describeHandled().toStdString();
  ASSERT_TRUE(waitOcrDrained(60000)) << ocrState();

  OutsideView db(storePath());
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem WHERE deletedDate IS NULL"), "3");
  EXPECT_EQ(db.value("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw = 'done'"), "3");
  EXPECT_EQ(db.value("SELECT count(*) FROM ProcessingJob WHERE statusRaw <> 'done'"), "0");
  for (const auto &[bytes, word] : {std::pair{before, QStringLiteral("pelicans")},
                                    std::pair{whileClosed, QStringLiteral("walruses")},
                                    std::pair{dropped, QStringLiteral("narwhals")}}) {
    SCOPED_TRACE(word.toStdString());
    test::expectKeptAndSearchable({libraryRoot(), pictures(), visible()}, word, bytes);
  }
  // Both new originals were filed into the visible folder, once each.
  EXPECT_EQ(filesWithBytes(visible(), whileClosed).size(), 1);
  EXPECT_EQ(filesWithBytes(visible(), dropped).size(), 1);
}

TEST_F(EndToEnd, ThreeHundredScreenshotsInAFewSecondsAreEachImportedOnceAndSearchable) {
  // Shorter stable-file polling keeps the suite quick; the road is the same.
  timing = ImportPipeline::StabilityTiming{std::chrono::milliseconds(40), 0.1,
                                           std::chrono::milliseconds(15000)};
  start();
  if (HasFatalFailure())
    return;

  constexpr int count = 300;
  QHash<QString, QString> wordByHash;
  QList<QByteArray> images;
  for (int i = 0; i < count; ++i) {
    const QString word = QStringLiteral("code%1").arg(1000 + i * 7);
    images << screenshotPng({"Build " + word + " passed"}, 520);
    wordByHash.insert(sha256(images.last()), word);
  }
  // The files arrive within a few seconds; the images were made beforehand.
  QElapsedTimer writing;
  writing.start();
  for (int i = 0; i < count; ++i) {
    write(pictures() + QStringLiteral("/Screenshot from 2026-12-14 11-%1-%2.png")
                           .arg(i / 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0')),
          images[i], i % 3 == 0 ? WriteStyle::copiedIn : WriteStyle::hiddenRename);
    if (HasFatalFailure())
      return;
    if (i % 25 == 24)
      QCoreApplication::processEvents();
  }
  ASSERT_EQ(wordByHash.size(), count);
  // How fast the files came is the machine's, not the app's: a figure, not a condition.
  std::fprintf(stderr, "[ figures  ] %d files written in %lld ms\n", count,
               qint64(writing.elapsed()));

  ASSERT_TRUE(waitOutcomes(Kind::imported, count, 120000))
      << outcomes(Kind::imported) << " imported; " << describeHandled().toStdString();
  ASSERT_TRUE(waitOcrDrained(150000)) << ocrState();
  test::spinFor(200); // no import beyond these may follow

  EXPECT_EQ(outcomes(Kind::imported), count);
  EXPECT_EQ(coordinator->sessionImportCount(), count);
  OutsideView db(storePath());
  const QList<QStringList> rows =
      db.rows("SELECT id, contentHash, ocrStatusRaw FROM ScreenshotItem");
  ASSERT_EQ(rows.size(), count) << db.error().toStdString();
  OutsideView index(indexPath());
  EXPECT_EQ(index.value("SELECT count(*) FROM fts"), QString::number(count));
  QStringList unreadable;
  for (const QStringList &row : rows) {
    ASSERT_TRUE(wordByHash.contains(row[1]));
    EXPECT_EQ(row[2], "done");
    const QString word = wordByHash.value(row[1]);
    if (indexHits(word) != QStringList{row[0]})
      unreadable << word;
  }
  EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(", ").toStdString();
}

} // namespace
