#pragma once

#include "QuorvaneApp/services/AppServices.h"

#include "EventLoop.h"
#include "FakeRecordingEngine.h"
#include "OCRKit/OCRBlock.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace quorvane::test {

struct RecordingDesktop : DesktopShare {
  QList<QUrl> shown;
  bool fileManagerAnswers = true; // false: no file manager took the request
  bool copyToClipboard(const QList<QUrl> &, const std::optional<QImage> &) override { return true; }
  bool composeEmail(const QList<QUrl> &) override { return true; }
  bool openWith(const QUrl &) override { return true; }
  bool showInFileManager(const QList<QUrl> &files) override {
    shown += files;
    return fileManagerAnswers;
  }
};

// Runs the event loop until the future is done (continuations on the main thread need it).
template <typename T> void await(const QFuture<T> &future, int timeoutMs = 30000) {
  ASSERT_TRUE(spinFuture(future, timeoutMs)) << "timed out";
}

// A hub on a real store file and library in the test's temporary folders.
class HubTest : public QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    makeHub();
  }
  void TearDown() override {
    hub.reset();
    store.reset();
  }

  // Without awaitStartup the hub's start-up task is left to the event loop.
  void makeHub(bool awaitStartup = true) {
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    auto owned = std::make_unique<RecordingDesktop>();
    desktop = owned.get();
    options.desktop = std::move(owned);
    options.recognizer = [](const QString &, const QStringList &) {
      OCROutput output;
      output.rawText = QStringLiteral("Recognised harbour schedule");
      output.blocks = {OCRBlock{output.rawText, {0.1, 0.8, 0.6, 0.04}, 0.9}};
      output.meanConfidence = 0.9;
      output.engineVersion = QStringLiteral("fake");
      return output;
    };
    // The hub's tests never record the screen.
    auto engine = std::make_unique<FakeRecordingEngine>();
    recorder = engine.get();
    options.recording.engine = std::move(engine);
    options.recording.outputFolder = [this] { return temp.path("Desktop/Quorvane"); };
    if (aiOptions)
      options.ai = *aiOptions;
    hub = std::make_unique<AppServices>(*store, std::move(options));
    if (awaitStartup)
      await(hub->startupFinished());
  }
  // AI cataloguing parts for the next makeHub(); none: the production defaults.
  std::optional<AICataloguing::Options> aiOptions;

  QString root() const { return temp.path("library"); }
  // A hub whose start-up task has not run yet (the fixture's hub is released first).
  std::unique_ptr<AppServices> unstartedHub() {
    hub.reset();
    AppServices::Options options;
    options.libraryRoot = root();
    options.cachesRoot = temp.path("caches");
    options.desktop = std::make_unique<RecordingDesktop>();
    return std::make_unique<AppServices>(*store, std::move(options));
  }

  // A real image file in the managed library and its item record.
  QUuid addItem(const std::optional<QString> &title, const QDateTime &captured = QDateTime(),
                const QString &fileType = QStringLiteral("png"), const QString &hash = QString(),
                bool withThumbnail = false) {
    const QUuid fileID = newUuid();
    const QString rel = QStringLiteral("Originals/2026/12/%1.%2").arg(uuidString(fileID), fileType);
    QDir().mkpath(root() + "/Originals/2026/12");
    if (MediaTypes::isVideo(fileType)) {
      QFile file(root() + "/" + rel);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("not really a movie");
    } else {
      QImage image(40, 30, QImage::Format_RGB32);
      image.fill(Qt::darkGreen);
      EXPECT_TRUE(image.save(root() + "/" + rel));
    }
    test::ScreenshotDraftBuilder draft;
    draft.named(QStringLiteral("Shot %1.%2").arg(counter++).arg(fileType))
        .storedAt(rel)
        .bytes(QFileInfo(root() + "/" + rel).size())
        .size(40, 30)
        .type(fileType)
        .fromApp(QStringLiteral("Editor"));
    if (!hash.isEmpty())
      draft.hash(hash);
    if (captured.isValid())
      draft.captured(captured);
    const QUuid id = hub->screenshots().importScreenshot(draft).id;
    hub->screenshots().update(id, [&](ScreenshotItem &item) {
      item.title = title;
      if (withThumbnail) {
        const QString thumb = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(fileID));
        QDir().mkpath(root() + "/Thumbnails");
        QImage small(20, 15, QImage::Format_RGB32);
        small.fill(Qt::red);
        EXPECT_TRUE(small.save(root() + "/" + thumb));
        item.thumbnailRelPath = thumb;
      }
    });
    return id;
  }

  ScreenshotItem item(const QUuid &id) {
    auto found = hub->screenshots().find(id);
    EXPECT_TRUE(found.has_value());
    return found.value_or(ScreenshotItem());
  }

  // Stores recognised text with one block per line, top to bottom.
  void setOCR(const QUuid &id, const QStringList &lines,
              const std::optional<QString> &cleanText = std::nullopt) {
    QList<OCRBlock> blocks;
    double y = 0.9;
    for (const QString &line : lines) {
      blocks.append(OCRBlock{line, {0.05, y, 0.5, 0.03}, 0.95});
      y -= 0.06;
    }
    hub->screenshots().saveOCRResult(
        id, OCRResult::create(newUuid(), lines.join('\n'), OCRBlock::encodeList(blocks), {"en"},
                              0.95, "test", QDateTime::currentDateTimeUtc(), false, cleanText));
  }

  // Every earlier index write has been applied once this returns.
  void flushIndex() { await(hub->searchIndex().count()); }
  QList<QUuid> searchIDs(const QString &text) {
    flushIndex();
    auto future = hub->searchUpkeep().search(text);
    await(future);
    QList<QUuid> ids;
    for (const SearchHit &hit : future.result())
      ids.append(hit.id);
    return ids;
  }
  qint64 indexCount() {
    auto future = hub->searchIndex().count();
    await(future);
    return future.result();
  }

  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AppServices> hub;
  RecordingDesktop *desktop = nullptr;
  FakeRecordingEngine *recorder = nullptr;
  int counter = 0;
};

} // namespace quorvane::test
