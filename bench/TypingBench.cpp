// Search as a user types it, end to end: the real main window (offscreen unless QT_QPA_PLATFORM
// says otherwise), a query typed key by key into its search field with real key events, and
// the time from the last key to the first frame drawn with the final results in the list.
//   bench_typing [--items N ...] [--runs R] [--gap MS]
// Each library size (default 10 and 100 000) is seeded in a private HOME and run in a child
// process of this program; the library's start-up work (search index build, stack detection)
// finishes before anything is typed. Each query is typed once to learn its final list, then R
// times measured; the figure is the median, split into the handling of the last key (the field
// and the lists following its text), the rest of the typing pause, the query, the lists taking
// the results, and the frame.

#include "BenchLibrary.h"
#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/SearchDebouncer.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/BrandConfig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvane;

namespace {

// What people type: a word in about one screenshot in twenty, a word in about one in a
// thousand, and two words. The first item holds all of them, so the smallest library finds
// each one.
const QStringList queries = {QStringLiteral("invoice"), QStringLiteral("zephyr"),
                             QStringLiteral("total amount")};

QStringList vocabulary() {
  static const char *onsets[] = {"b", "c", "d", "f", "g", "h",  "k",  "l",  "m",  "n", "p",
                                 "r", "s", "t", "v", "w", "st", "tr", "pl", "ch", ""};
  static const char *vowels[] = {"a", "e", "i", "o", "u", "ea", "ou"};
  static const char *codas[] = {"", "n", "r", "s", "t", "l", "nd", "ck"};
  QRandomGenerator rng(31);
  QStringList words = {QStringLiteral("invoice"), QStringLiteral("total"),
                       QStringLiteral("amount")};
  while (words.size() < 400) {
    QString word;
    for (int s = 0, n = 2 + int(rng.bounded(2)); s < n; ++s)
      word += QLatin1String(onsets[rng.bounded(int(std::size(onsets)))]) +
              QLatin1String(vowels[rng.bounded(int(std::size(vowels)))]) +
              QLatin1String(codas[rng.bounded(int(std::size(codas)))]);
    if (!words.contains(word) && !word.startsWith(QLatin1String("zeph")))
      words.append(word);
  }
  return words;
}

// N items with a title and twenty words of recognised text each, as if imported earlier.
bool seed(const QString &dataHome, int items) {
  const QString folder = dataHome + QLatin1Char('/') + BrandConfig::productName;
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + PersistenceStack::storeFileName;
  {
    PersistenceStack stack(false, path);
    bench::importItems(stack, items);
  }
  sqlite3 *db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
    return false;
  bool ok = sqlite3_exec(db,
                         "BEGIN; UPDATE ScreenshotItem SET ocrStatusRaw = 'done', "
                         "title = 'Screenshot of window ' || (rowid % 977)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt *ids = nullptr;
  sqlite3_stmt *insert = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "SELECT id FROM ScreenshotItem ORDER BY rowid", -1, &ids, nullptr) ==
           SQLITE_OK &&
       sqlite3_prepare_v2(db,
                          "INSERT INTO OCRResult (id, screenshotID, rawText, blocksJSON,"
                          " detectedLanguages, meanConfidence, engineVersion, processedDate,"
                          " needsReview, cleanText) VALUES (lower(hex(randomblob(16))), ?, ?,"
                          " x'5b5d', 'en', 90, 'bench', 0, 0, NULL)",
                          -1, &insert, nullptr) == SQLITE_OK;
  const QStringList words = vocabulary();
  QRandomGenerator rng(1214);
  for (int i = 0; ok && sqlite3_step(ids) == SQLITE_ROW; ++i) {
    QStringList text;
    for (int w = 0; w < 20; ++w)
      text.append(words[rng.bounded(int(words.size()))]);
    if (i % 997 == 0)
      text.append(QStringLiteral("zephyr"));
    if (i == 0)
      text.append(queries);
    const QByteArray utf8 = text.join(QLatin1Char(' ')).toUtf8();
    sqlite3_bind_value(insert, 1, sqlite3_column_value(ids, 0));
    sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(ids);
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Runs the event loop until done() or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void spinFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// One measured query: nanoseconds since the timer's start.
struct Stamps {
  qint64 lastKey = -1;
  qint64 keyHandled = -1; // the last key's event has been handled (the field and lists)
  qint64 queryStarted = -1;
  qint64 resultsIn = -1;  // the search's results reach the model
  qint64 resultsOut = -1; // the lists have taken them
  qint64 ready = -1;      // the final list is in place
  qint64 drawn = -1;      // first frame swapped after that
};

int runTyping(int argc, char **argv, int runs, int gapMs) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(BrandConfig::productName);
  QApplication::setApplicationName(BrandConfig::productName);
  QApplication::setDesktopFileName(BrandConfig::bundleIdentifier);
  QuorvaneApplication quorvane;
  AppServices *services = quorvane.services();
  if (!services)
    return 1;
  AppModel &model = quorvane.model();
  QQmlApplicationEngine engine;
  MainWindowShell shell(quorvane, engine);

  QElapsedTimer clock;
  clock.start();
  Stamps stamps;
  // Before the window's lists connect, so this runs ahead of them.
  // Only the results that come after the last key count.
  QObject::connect(model.search(), &SearchState::resultsChanged, [&] {
    if (stamps.lastKey >= 0)
      stamps.resultsIn = clock.nsecsElapsed();
  });

  QQuickWindow *window = shell.load();
  if (!window)
    return 1;
  // Frames may be swapped on the render thread.
  QMutex swapLock;
  std::vector<qint64> swaps;
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [&] {
        const QMutexLocker lock(&swapLock);
        swaps.push_back(clock.nsecsElapsed());
      },
      Qt::DirectConnection);
  const auto lastSwap = [&] {
    const QMutexLocker lock(&swapLock);
    return swaps.empty() ? qint64(-1) : swaps.back();
  };

  // The library settles: first frame, start-up task, the index built and answering.
  bool settled = spinUntil([&] { return lastSwap() >= 0; }, 60000);
  settled = settled && spinUntil([&] { return services->startupFinished().isFinished(); }, 300000);
  settled = settled && spinUntil(
                           [&] {
                             if (services->searchUpkeep().searchIndexRebuilding())
                               return false;
                             // Answered on this thread: waited for with its events running.
                             QFuture<QList<SearchHit>> hits =
                                 services->searchUpkeep().search(queries.first());
                             return spinUntil([&] { return hits.isFinished(); }, 60000) &&
                                    hits.resultCount() > 0 && !hits.result().isEmpty();
                           },
                           600000);
  if (!settled) {
    std::fprintf(stderr, "the library did not settle\n");
    return 1;
  }
  spinFor(1000);

  // The window's lists and its search field, found through its visual tree.
  QList<ItemListModel *> lists;
  QQuickItem *field = nullptr;
  const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
    lists.append(item->findChildren<ItemListModel *>(Qt::FindDirectChildrenOnly));
    if (!field && item->objectName() == QLatin1String("searchInput"))
      field = item;
    for (QQuickItem *child : item->childItems())
      visit(child);
  };
  visit(window->contentItem());
  if (lists.isEmpty() || !field) {
    std::fprintf(stderr, "the window has no search field (%d) or list (%d)\n", field != nullptr,
                 int(lists.size()));
    return 1;
  }
  window->requestActivate();
  if (!QTest::qWaitForWindowActive(window))
    std::fprintf(stderr, "the window did not become active; typing anyway\n");
  field->forceActiveFocus();

  // The lists' rows as ids, to tell the final list from the ones on the way.
  const auto listed = [&] {
    QList<QVariant> all;
    for (ItemListModel *list : std::as_const(lists)) {
      all.append(list->rowCount());
      for (int row = 0; row < list->rowCount(); ++row)
        all.append(list->data(list->index(row), ItemListModel::IdRole));
    }
    return all;
  };
  SearchDebouncer &search = shell.search();
  QList<QVariant> expected;
  bool measuring = false;
  QObject::connect(model.search(), &SearchState::resultsChanged, [&] {
    if (!measuring || stamps.lastKey < 0)
      return;
    stamps.resultsOut = clock.nsecsElapsed();
    if (stamps.ready < 0 && !search.pending() && listed() == expected) {
      stamps.ready = stamps.resultsOut; // not counting the comparison
      window->update();                 // a list that did not change still gets its frame
    }
  });
  // The query of the last text starts when the typing pause ends.
  QTimer watchQuery;
  watchQuery.setTimerType(Qt::PreciseTimer);
  watchQuery.setInterval(1);
  int queriesBefore = 0;
  QObject::connect(&watchQuery, &QTimer::timeout, [&] {
    if (stamps.lastKey >= 0 && stamps.queryStarted < 0 && search.queriesStarted() > queriesBefore)
      stamps.queryStarted = clock.nsecsElapsed();
  });

  const auto type = [&](const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i == text.size() - 1) {
        queriesBefore = search.queriesStarted();
        stamps.lastKey = clock.nsecsElapsed();
      }
      QTest::keyClick(window, text.at(i).toLatin1());
      if (i < text.size() - 1)
        spinFor(gapMs);
      else
        stamps.keyHandled = clock.nsecsElapsed();
    }
  };
  const auto clear = [&] {
    model.search()->setText(QString());
    spinUntil([&] { return !search.pending(); }, 60000);
    spinFor(400);
  };

  std::printf("%-22s %9s %9s %9s %9s %9s %9s %7s\n", "query", "total ms", "key", "pause", "query",
              "lists", "frame", "rows");
  for (const QString &query : queries) {
    // Once unmeasured: the final list this query shows.
    type(query);
    spinUntil([&] { return !search.pending(); }, 60000);
    spinFor(300);
    expected = listed();
    const int rows = lists.first()->rowCount();
    clear();
    std::vector<double> total, key, pause, asked, taken, frame;
    for (int r = 0; r < runs; ++r) {
      stamps = {};
      measuring = true;
      watchQuery.start();
      type(query);
      const bool done = spinUntil(
          [&] {
            const qint64 now = clock.nsecsElapsed();
            if (stamps.ready < 0 && stamps.lastKey >= 0 && !search.pending() &&
                listed() == expected) {
              stamps.ready = now; // reached without a new result list
              window->update();
            }
            const qint64 swapped = lastSwap();
            if (stamps.ready >= 0 && swapped > stamps.ready)
              stamps.drawn = swapped;
            return stamps.drawn >= 0;
          },
          60000);
      measuring = false;
      watchQuery.stop();
      if (!done) {
        std::fprintf(stderr, "'%s': the final list was never drawn\n", qPrintable(query));
        return 2;
      }
      // The query's start is seen by polling; a quick one may answer before the poll.
      if (stamps.queryStarted > stamps.resultsIn && stamps.resultsIn >= 0)
        stamps.queryStarted = stamps.resultsIn;
      const auto ms = [](qint64 from, qint64 to) {
        return from < 0 || to < 0 ? -1.0 : double(to - from) / 1e6;
      };
      total.push_back(ms(stamps.lastKey, stamps.drawn));
      key.push_back(ms(stamps.lastKey, stamps.keyHandled));
      pause.push_back(ms(stamps.keyHandled, stamps.queryStarted));
      asked.push_back(ms(stamps.queryStarted, stamps.resultsIn));
      taken.push_back(ms(stamps.resultsIn, stamps.resultsOut));
      frame.push_back(ms(stamps.resultsOut, stamps.drawn));
      clear();
    }
    std::printf("%-22s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %7d\n",
                qPrintable(QLatin1Char('\'') + query + QLatin1Char('\'')), median(total),
                median(key), median(pause), median(asked), median(taken), median(frame), rows);
    std::fflush(stdout);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<int> sizes;
  int runs = 5;
  int gap = 120;
  for (int i = 1; i + 1 < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--items")
      sizes.push_back(QByteArray(argv[++i]).toInt());
    else if (arg == "--runs")
      runs = QByteArray(argv[++i]).toInt();
    else if (arg == "--gap")
      gap = QByteArray(argv[++i]).toInt();
  }
  if (argc > 1 && QByteArray(argv[1]) == "--run-typing")
    return runTyping(argc, argv, runs, gap);
  if (sizes.empty())
    sizes = {10, 100000};

  QCoreApplication bench(argc, argv);
  std::printf("Keystroke to results drawn: %s platform, %d ms between keys, median of %d\n",
              qgetenv("QT_QPA_PLATFORM").constData(), gap, runs);
  int status = 0;
  std::vector<double> worst;
  for (int items : sizes) {
    QTemporaryDir home;
    if (!home.isValid())
      return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, sub] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
          std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
      const QString path = home.filePath(QLatin1String(sub));
      QDir().mkpath(path);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env.insert(QString::fromLatin1(name), path);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
    // A returning user: no first-run tour over the window.
    const QString settings = home.filePath(QStringLiteral("config/Quorvane"));
    QDir().mkpath(settings);
    QFile conf(settings + QStringLiteral("/Quorvane.conf"));
    if (!conf.open(QIODevice::WriteOnly) ||
        conf.write("[General]\nonboardingCompleted=true\nofferedScreenshotRedirect=true\n") < 0)
      return 1;
    conf.close();
    if (!seed(env.value(QStringLiteral("XDG_DATA_HOME")), items)) {
      std::fprintf(stderr, "could not seed the store\n");
      return 1;
    }

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-typing"), QStringLiteral("--runs"), QString::number(runs),
                 QStringLiteral("--gap"), QString::number(gap)});
    if (!child.waitForFinished(20 * 60 * 1000))
      child.kill();
    const QByteArray out = child.readAllStandardOutput();
    std::printf("\n%d items:\n%s", items, out.constData());
    double slowest = -1;
    for (const QByteArray &line : out.split('\n'))
      if (line.startsWith('\'')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 7)
          slowest = std::max(slowest, fields[fields.size() - 7].toDouble());
      }
    worst.push_back(slowest);
    if (child.exitCode() != 0 || slowest < 0)
      status = 2;
  }
  std::printf("\n");
  for (size_t i = 0; i < sizes.size(); ++i)
    std::printf("keystroke to results drawn, %d items %10.1f ms (slowest query)\n", sizes[i],
                worst[i]);
  return status;
}
