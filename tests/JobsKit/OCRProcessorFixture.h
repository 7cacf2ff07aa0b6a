#pragma once

// The OCR processor's tests share this: a fake recogniser by file name, a gate that holds
// reads, the "ocr" log lines and a store in memory or in a file.

#include "JobsKit/OCRProcessor.h"
#include "OCRKit/OCRError.h"
#include "OCRKit/ReadStop.h"

#include "BusyStore.h"
#include "DamagedPages.h"
#include "EventLoop.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <time.h>

using namespace quorvane;

namespace {

bool waitFor(const std::function<bool()> &condition, int milliseconds = 60000) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// CPU time used by the process's threads other than the calling one, in ms.
std::int64_t othersCpuMs() {
  const auto ms = [](clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  };
  return ms(CLOCK_PROCESS_CPUTIME_ID) - ms(CLOCK_THREAD_CPUTIME_ID);
}

// Waits for `condition` as long as the reading threads go on working; false once they used no
// CPU for `stallMs` (stuck, not slow). The readers stand back behind every other thread of the
// machine (nice 10), so on a busy machine a read takes many times its CPU time.
bool waitWhileReading(const std::function<bool()> &condition, int stallMs = 30000) {
  std::int64_t used = othersCpuMs();
  QDeadlineTimer stalled(stallMs);
  while (!condition()) {
    if (const std::int64_t now = othersCpuMs(); now != used) {
      used = now;
      stalled.setRemainingTime(stallMs);
    }
    if (stalled.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

OCROutput outputOf(const QStringList &lines, double confidence = 0.9) {
  OCROutput output;
  double y = 0.9;
  for (const QString &line : lines) {
    output.blocks.append(OCRBlock{line, {0.1, y, 0.5, 0.03}, confidence});
    y -= 0.05;
  }
  output.rawText = lines.join(QLatin1Char('\n'));
  output.meanConfidence = lines.isEmpty() ? 0.0 : confidence;
  output.engineVersion = OCREngine::engineVersion();
  return output;
}

// Collects the "ocr" log lines of the test.
struct LogCapture {
  static inline QStringList lines;
  static inline QtMessageHandler previous = nullptr;
  LogCapture() {
    lines.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
          if (QByteArray(context.category) == "com.quorvane.app.ocr")
            lines.append(
                QStringLiteral("%1 %2").arg(type == QtCriticalMsg ? "error" : "info", message));
        });
  }
  ~LogCapture() { qInstallMessageHandler(previous); }
};

// The recognisers loaded on worker threads: one per thread that has read an image through a
// Gate, freed when that thread ends (as the engine's per-thread recogniser is).
std::atomic<int> loadedRecognisers{0};
struct LoadedRecogniser {
  LoadedRecogniser() { ++loadedRecognisers; }
  ~LoadedRecogniser() { --loadedRecognisers; }
};

// Holds each recognition until the test releases it, noting how many are held at once.
struct Gate {
  QSemaphore permits;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};

  void pass() {
    thread_local LoadedRecogniser loaded;
    (void)loaded;
    const int now = ++running;
    int most = mostAtOnce;
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
    permits.acquire();
    --running;
  }
  void openWide() { permits.release(1000); }
};

class OCRProcessorTest : public quorvane::test::QuorvaneTest {
protected:
  void SetUp() override {
    stack = std::make_unique<PersistenceStack>(true);
    root = temp.path(QStringLiteral("Library"));
    QDir().mkpath(root + QStringLiteral("/Originals"));
  }

  // A fake recogniser that answers from `outputs` by file name (or fails for "bad" names) and
  // counts its calls; it runs on the processor's worker threads, several at once.
  OCRProcessor::Recognizer fake() {
    return [this](const QString &path, const QStringList &languages) {
      ++calls;
      {
        const std::lock_guard lock(languagesMutex);
        lastLanguages = languages;
      }
      if (path.contains(QStringLiteral("bad")))
        throw OCRError(OCRError::Case::unreadableImage);
      return outputs.value(QFileInfo(path).fileName());
    };
  }

  std::unique_ptr<OCRProcessor> makeProcessor(OCRProcessor::Recognizer recognizer,
                                              int workers = OCRProcessor::defaultWorkers()) {
    auto processor =
        std::make_unique<OCRProcessor>(LibraryStore(root), *stack, std::move(recognizer), workers);
    processor->onDrainComplete = [this, p = processor.get()] {
      ++drains;
      drainingAtCompletion = p->isDraining();
    };
    processor->onProcessed = [this](const ScreenshotItem &item) {
      processed.append(item);
      return QFuture<void>();
    };
    return processor;
  }

  QUuid addItem(const QString &fileName, const QString &fileType = QStringLiteral("png")) {
    const QUuid id =
        ScreenshotRepository(*stack)
            .importScreenshot(
                test::ScreenshotDraftBuilder().named(fileName).type(fileType).size(100, 100))
            .id;
    JobRepository(*stack).enqueue(id, JobType::ocr, OCRProcessor::maxAttempts);
    return id;
  }

  ScreenshotItem item(const QUuid &id) { return *ScreenshotRepository(*stack).find(id); }
  ProcessingJob job(const QUuid &itemID) { return JobRepository(*stack).jobs(itemID).last(); }

  void setAutomatic(bool automatic) {
    SettingsRepository settings(*stack);
    SettingsData data = settings.load();
    data.ocr.automatic = automatic;
    settings.save(data);
  }

  bool drained(int count = 1) {
    return waitWhileReading([&] { return drains >= count; });
  }

  // A store file in the temp folder, in place of the in-memory one.
  void useStoreFile(const QString &name = QStringLiteral("Library.store")) {
    stack.reset();
    stack = std::make_unique<PersistenceStack>(false, temp.path(name));
  }

  std::int64_t storedResults() {
    SqliteStatement count =
        stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM OCRResult"));
    return count.step() ? count.int64(0) : -1;
  }

  // `count` items 0.png … whose recognition reads "Page <n>".
  QList<QUuid> addPages(int count) {
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
      const QString name = QStringLiteral("%1.png").arg(i);
      outputs[name] = outputOf({QStringLiteral("Page %1").arg(i)});
      ids.append(addItem(name));
    }
    return ids;
  }

  // Lets queued work run for a while without waiting for anything in particular.
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
  }

  std::unique_ptr<PersistenceStack> stack;
  QString root;
  QHash<QString, OCROutput> outputs;
  std::atomic<int> calls{0};
  std::mutex languagesMutex;
  QStringList lastLanguages;
  int drains = 0;
  bool drainingAtCompletion = true;
  QList<ScreenshotItem> processed;
};

} // namespace
