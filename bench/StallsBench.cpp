// A window that never stalls: how long the real quorvane program's main thread keeps input
// waiting, and how soon a user's own change is drawn, while it is busy. The library is large and
// as the app leaves it (FilledLibrary.h), with its window on an X display (a private Xvfb with
// openbox) and the same offscreen beside it, the app on two cores with the probe of AppProbe.cpp
// loaded. Two busy spells each time:
// - T texts still to be read (one line each, pictures on disk, their jobs queued, the newest
//   items of the Inbox), for up to S seconds while the app reads them;
// - then N real-looking 2880x1800 screens moved into the watched folder at once, until all are
//   items.
// Throughout, the main thread is watched (StallMonitor.h: the longest an input waited, and how
// many waits passed 50 ms), and every ~0.6 s the user changes something, in turn: the first
// card deleted (clicked, and once it is drawn as chosen, Ctrl+Del: to the first frame without
// it) and a tag added to the chosen item in the inspector (typed, Return: to the first frame
// that shows it). A delete is timed here, from sending the input to the probe's answer that the
// frame is drawn, so a wait for the main thread before the input is handled counts too. A tag is
// made by its Return, timed by the probe from when the Return came (WindowProbe.h) to that
// frame; the whole of its typing, from sending the first key, is reported beside it.
//   bench_stalls [--items N] [--texts T] [--files N] [--seconds S] [--cores LIST] [--data DIR]
//                [--home DIR] [--skip-window] [--skip-offscreen] [--app PATH] [--probe PATH]
// --data keeps the pages between runs; --home keeps the library (made only when DIR holds none).
// With QUORVANE_PROBE_STALL_STACKS=FILE set, the app writes where its main thread was during
// each stall to FILE.<its id> (StallStacks.h); `scripts/stall-stacks FILE.*` sums them up.

#include "BenchApp.h"
#include "BenchLibrary.h"
#include "BurstPages.h"
#include "FilledLibrary.h"

#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

struct Setup {
  QString program = QStringLiteral(QUORVANE_APP_PATH);
  QString probe = QStringLiteral(QUORVANE_PROBE_PATH);
  QString cores;
};

// T items whose texts are still to be read, newer than every other item: pictures of one line
// each in the managed library, a job queued for each, as an import leaves them.
bool addTextBacklog(const AppHome &home, const QStringList &pictures) {
  const QString folder = home.libraryRoot + QStringLiteral("/Originals/2030/01");
  if (!QDir().mkpath(folder))
    return false;
  PersistenceStack stack(false, home.storePath);
  ScreenshotRepository screenshots(stack);
  JobRepository jobs(stack);
  const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(3600);
  bool written = true;
  stack.transaction([&] {
    for (qsizetype i = 0; i < pictures.size(); ++i) {
      const QString name = QFileInfo(pictures[i]).fileName();
      const QString relative = QStringLiteral("Originals/2030/01/") + name;
      written = written && QFile::copy(pictures[i], home.libraryRoot + QLatin1Char('/') + relative);
      ScreenshotDraft draft;
      draft.originalFilename = name;
      draft.managedRelPath = relative;
      draft.contentHash = QStringLiteral("backlog-") + name;
      draft.fileSize = QFileInfo(pictures[i]).size();
      draft.width = 640;
      draft.height = 160;
      draft.fileType = QStringLiteral("png");
      draft.captureDate = newest.addSecs(i);
      jobs.enqueue(screenshots.importScreenshot(draft).id, JobType::ocr, 3);
    }
  });
  return written;
}

struct Spell {
  double seconds = 0;
  double stallMs = -1;
  int stalls = 0;
  std::vector<double> deletes, tags;
  std::vector<double> typed; // a tag's typing: its first key to the frame that shows it
};

double longest(const std::vector<double> &v) {
  return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

struct Change {
  double ms = -1;    // the input that makes the change to the frame that shows it
  double typed = -1; // a tag's: from its first key
};

// The user's change, timed as the header says; nothing when it never showed (or its item was
// not there).
std::optional<Change> userChange(RealApp &app, int turn) {
  const auto failed = [turn](const char *step) -> std::optional<Change> {
    std::fprintf(stderr, "change %d: %s\n", turn, step);
    return std::nullopt;
  };
  if (!app.ask("click card 0", "clicked"))
    return failed("no card to click");
  // The user acts on the card once it shows as chosen: a click's selection waits for the
  // double-click interval.
  const auto id = app.askLine("cardid 0", "cardid");
  if (!id)
    return failed("no card's item");
  if (!app.ask("expect selected " + *id, "shown", 10))
    return failed("the clicked card was not chosen");
  QElapsedTimer since;
  Change change;
  if (turn % 2 == 0) {
    app.send("expect gone " + *id);
    since.start();
    if (!app.ask("key Ctrl+Del", "shown", 10))
      return failed("the deleted card stayed");
    change.ms = double(since.nsecsElapsed()) / 1e6;
  } else {
    const QByteArray tag = "benchtag" + QByteArray::number(turn);
    if (!app.askLine("focus tagField", "focused"))
      return failed("no tag field");
    app.send("expect shows name " + tag);
    since.start();
    const auto fromReturn = app.ask("type " + tag, "shown", 10);
    if (!fromReturn)
      return failed("the tag did not show");
    change.ms = *fromReturn;
    change.typed = double(since.nsecsElapsed()) / 1e6;
  }
  return change;
}

// Changes made every ~0.6 s until `done` says the spell is over (or `limit` seconds).
template <typename Done> Spell busySpell(RealApp &app, double limit, Done &&done) {
  Spell spell;
  app.askLine("stalls", "stalls"); // from here on
  QElapsedTimer since;
  since.start();
  for (int turn = 0; secondsSince(since) < limit && app.running() && !done(); ++turn) {
    if (const auto change = userChange(app, turn)) {
      (turn % 2 == 0 ? spell.deletes : spell.tags).push_back(change->ms);
      if (change->typed >= 0)
        spell.typed.push_back(change->typed);
    }
    QThread::msleep(600);
  }
  spell.seconds = secondsSince(since);
  if (const auto stalls = app.askLine("stalls", "stalls")) {
    spell.stallMs = stalls->split(' ').value(0).toDouble();
    spell.stalls = stalls->split(' ').value(1).toInt();
  }
  return spell;
}

void print(const char *what, const char *where, const Spell &spell) {
  std::printf("%-40s %-9s %6.1f %9.1f %6d %8.1f %8.1f %4zu %8.1f %8.1f %4zu\n", what, where,
              spell.seconds, spell.stallMs, spell.stalls, median(spell.deletes),
              longest(spell.deletes), spell.deletes.size(), median(spell.tags), longest(spell.tags),
              spell.tags.size());
  if (!spell.typed.empty())
    std::printf("  (a tag typed, its first key to its frame: median %.1f, slowest %.1f ms)\n",
                median(spell.typed), longest(spell.typed));
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication bench(argc, argv); // fonts for the pages
  Setup setup;
  setup.cores = QThread::idealThreadCount() >= 2 ? QStringLiteral("0,1") : QString();
  int items = 100000, texts = 500, files = 100;
  double seconds = 30;
  QString data, keptHome;
  bool window = true, offscreen = true;
  const QStringList arguments = bench.arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i] == QLatin1String("--items"))
      items = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--texts"))
      texts = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--files"))
      files = next.toInt(), ++i;
    else if (arguments[i] == QLatin1String("--seconds"))
      seconds = next.toDouble(), ++i;
    else if (arguments[i] == QLatin1String("--cores"))
      setup.cores = next, ++i;
    else if (arguments[i] == QLatin1String("--data"))
      data = next, ++i;
    else if (arguments[i] == QLatin1String("--home"))
      keptHome = QDir(next).absolutePath(), ++i;
    else if (arguments[i] == QLatin1String("--app"))
      setup.program = next, ++i;
    else if (arguments[i] == QLatin1String("--probe"))
      setup.probe = next, ++i;
    else if (arguments[i] == QLatin1String("--skip-window"))
      window = false;
    else if (arguments[i] == QLatin1String("--skip-offscreen"))
      offscreen = false;
  }
  QTemporaryDir made;
  if (data.isEmpty())
    data = made.filePath(QStringLiteral("pages"));
  PrivateDisplay display;
  if (window && !display.start()) {
    std::printf("no Xvfb or openbox: the window's rows are left out\n");
    window = false;
  }
  std::printf("the app: %s with %s loaded, on cores %s; load average %.1f at the start\n",
              qUtf8Printable(setup.program), qUtf8Printable(QFileInfo(setup.probe).fileName()),
              setup.cores.isEmpty() ? "all" : qUtf8Printable(setup.cores), loadAverage());

  QTemporaryDir root;
  const AppHome home =
      AppHome::make(keptHome.isEmpty() ? root.filePath(QStringLiteral("library")) : keptHome);
  if (!QFileInfo::exists(home.storePath)) {
    if (!makeLibrary(home, items, true, data + QStringLiteral("/library"))) {
      std::fprintf(stderr, "could not make the library\n");
      return 1;
    }
    RealApp first; // builds the search index
    if (!first.start(setup.program, setup.probe, home.on(std::nullopt), home.root + "/app.err",
                     QString()) ||
        !first.waitFor("start-up-settled", 1800)) {
      std::fprintf(stderr, "the app's first start did not settle; see %s/app.err\n",
                   qUtf8Printable(home.root));
      root.setAutoRemove(false);
      return 1;
    }
  }
  std::printf("library of %d items filled as the app leaves it; %d texts to read, then %d "
              "2880x1800 screens moved in, changes every 0.6 s\n",
              items, texts, files);
  std::printf("%-40s %-9s %6s %9s %6s %8s %8s %4s %8s %8s %4s\n", "busy spell", "", "s", "stall ms",
              ">50ms", "del med", "del max", "n", "tag med", "tag max", "n");
  int result = 0;
  // Pages and texts new to the library each time, also to one kept from an earlier run.
  int offset = 0;
  {
    StoreReader earlier;
    if (earlier.open(home.storePath))
      offset = std::max(earlier.count("Text line %", false),
                        earlier.count("Screenshot burst %", false) * 2);
  }
  for (const bool withWindow : {true, false}) {
    if ((withWindow && !window) || (!withWindow && !offscreen))
      continue;
    const char *where = withWindow ? "window" : "offscreen";
    const QStringList backlog = burstPages(data + QStringLiteral("/texts"), PageKind::textLine,
                                           texts, offset, QStringLiteral("Text line"));
    QStringList pages =
        burstPages(data + QStringLiteral("/screens"), PageKind::screenRgb, files + 1, offset);
    offset += std::max(texts, files + 1);
    if (backlog.contains(QString()) || pages.contains(QString()) || !addTextBacklog(home, backlog))
      return 1;
    const QString warmUpPage = pages.takeLast();
    QProcessEnvironment env = home.on(withWindow ? std::optional(display.name()) : std::nullopt);
    env.insert(QStringLiteral("QUORVANE_PROBE_STALLS"), QStringLiteral("1"));
    RealApp app;
    StoreReader store;
    if (!app.start(setup.program, setup.probe, env, home.root + "/app.err", setup.cores) ||
        !app.waitFor("inbox-drawn", 300) || !app.waitFor("start-up-settled", 600) ||
        !store.openWhenReady(home, app)) {
      std::fprintf(stderr, "the app did not start; see %s/app.err\n", qUtf8Printable(home.root));
      result = 2;
      continue;
    }
    // Until no text is left to read: a text whose item the spell deleted is never read, so the
    // items still waiting are counted, not the texts read.
    const Spell reading = busySpell(app, seconds, [&] { return store.unread() == 0; });
    print("texts being read", where, reading);
    // The rest of the backlog and the app's other work out of the way first.
    while (store.unread() > 0 && app.running())
      QThread::msleep(200);
    if (!warmUp(home, store, app, warmUpPage, 60)) {
      result = 2;
      continue;
    }
    const int before = store.count("Screenshot burst %", false);
    stagePages(home, pages);
    movePagesIn(home, pages);
    const Spell burst = busySpell(
        app, 180, [&] { return store.count("Screenshot burst %", false) - before >= files; });
    print("a burst of real screens moved in", where, burst);
    app.stop();
  }
  std::printf(
      "(stall: the longest the main thread kept input waiting; >50ms: waits over 50 ms; "
      "del / tag: ms from the input that makes the change (Ctrl+Del, the tag's Return) to the "
      "frame that shows it; load average %.1f at the end)\n",
      loadAverage());
  return result;
}
