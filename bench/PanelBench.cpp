// The docked panel with a large library: time from docking to the panel's first drawn frame,
// and from choosing a filter chip to the re-listed panel's frame, with N items in the store.
//   bench_panel [--items N] [--runs R]
// The store is seeded once in a private temporary folder (a third of the items archived, one
// in ten a favourite); drawn offscreen unless QT_QPA_PLATFORM says otherwise. Medians over R runs.

#include "QuorvaneApp/panel/PanelListModel.h"
#include "QuorvaneApp/shared/WatchStatusModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "BenchLibrary.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// The main window's switch between its layouts, with the full window left out.
const char *kWindowQml = R"(
import QtQuick
import Quorvane.App

Loader {
    active: AppModel.docking.layout !== WindowDocking.Full
    sourceComponent: PanelView {}
}
)";

} // namespace

int main(int argc, char **argv) {
  prepareViewBench();
  QGuiApplication app(argc, argv);
  const auto [items, runs] = viewBenchArgs(app.arguments());

  QTemporaryDir home;
  QElapsedTimer seeding;
  seeding.start();
  PersistenceStack store(false, home.filePath(QStringLiteral("Library.store")));
  seed(store, items);
  store.transaction([&] {
    store.database().exec(
        QStringLiteral("UPDATE ScreenshotItem SET inboxStateRaw = 'archived' WHERE rowid % 3 = 0"));
    store.database().exec(
        QStringLiteral("UPDATE ScreenshotItem SET isFavorite = 1 WHERE rowid % 10 = 0"));
  });
  std::printf("Seeded %d items in %.1f s; %s platform; median of %d runs\n", items,
              seeding.elapsed() / 1000.0, qPrintable(QGuiApplication::platformName()), runs);

  AppModel model;
  WatchStatusModel watchStatus(nullptr);
  AppObjects objects;
  objects.model = &model;
  objects.store = &store;
  objects.watchStatus = &watchStatus;
  AppObjects::Scope scope(objects);

  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(kWindowQml, QUrl(QStringLiteral("qrc:/bench/PanelWindow.qml")));
  auto *root = qobject_cast<QQuickItem *>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  QQuickWindow window;
  window.resize(320, 900);
  root->setParentItem(window.contentItem());
  root->setSize(QSizeF(320, 900));
  window.show();
  toFrame(window, [] {});

  std::vector<double> dock;
  for (int run = 0; run < runs; ++run) {
    toFrame(window, [&] { model.docking()->apply(WindowLayout::full, false); });
    dock.push_back(toFrame(window, [&] {
      model.docking()->apply(run % 2 ? WindowLayout::panelRight : WindowLayout::panelLeft, false);
    }));
  }
  std::printf("%-34s %10s %12s\n", "figure (median)", "value", "unit");
  std::printf("%-34s %10.1f %12s\n", "dock to first frame", median(dock), "ms");

  auto *list = root->findChild<PanelListModel *>();
  if (!list) {
    std::fprintf(stderr, "no panel drawn\n");
    return 1;
  }
  std::printf("%-34s %10d %12s\n", "inbox items listed", list->count(), "items");
  const struct {
    const char *name;
    PanelListModel::Filter filter;
  } chips[] = {{"Favorites", PanelListModel::Favorites},
               {"All", PanelListModel::All},
               {"Inbox", PanelListModel::Inbox}};
  for (const auto &chip : chips) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      toFrame(window, [&] {
        list->setFilter(PanelListModel::Inbox == chip.filter ? PanelListModel::All
                                                             : PanelListModel::Inbox);
      });
      times.push_back(toFrame(window, [&] { list->setFilter(chip.filter); }));
    }
    std::printf("chip %-29s %10.1f %12s\n", chip.name, median(times), "ms");
  }
  std::fflush(stdout);
  std::_Exit(0);
}
