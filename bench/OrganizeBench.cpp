// The organising screens with a large library: time from choosing Categories, Sources, Projects
// or Stacks to the screen's first drawn frame, and from tapping a filter chip to the re-listed
// grid's frame, with N items in the store.
//   bench_organize [--items N] [--runs R]
// The store is seeded once in a private temporary folder (a category on every third item, 40
// source applications, 50 projects, 300 stacks); the content column is drawn offscreen unless
// QT_QPA_PLATFORM says otherwise. The figures are medians over R runs.

#include "QuorvaneApp/shared/AppModule.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "BenchLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

int main(int argc, char **argv) {
  prepareViewBench();
  QGuiApplication app(argc, argv);
  const auto [items, runs] = viewBenchArgs(app.arguments());

  QTemporaryDir home;
  QElapsedTimer seeding;
  seeding.start();
  PersistenceStack store(false, home.filePath(QStringLiteral("Library.store")));
  seed(store, items);
  std::printf("Seeded %d items in %.1f s; %s platform; median of %d runs\n", items,
              seeding.elapsed() / 1000.0, qPrintable(QGuiApplication::platformName()), runs);

  AppModel model;
  AppObjects objects;
  objects.model = &model;
  objects.store = &store;
  AppObjects::Scope scope(objects);

  QQmlEngine engine;
  QQmlComponent component(&engine, AppModule::file("app/ContentColumn.qml"));
  auto *column = qobject_cast<QQuickItem *>(component.create());
  if (!column) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return 1;
  }
  QQuickWindow window;
  window.resize(1000, 720);
  column->setParentItem(window.contentItem());
  column->setSize(QSizeF(1000, 720));
  window.show();
  toFrame(window, [] {});

  struct Screen {
    const char *name;
    SidebarItem destination;
  };
  const Screen screens[] = {{"Categories", SidebarItem(SidebarItem::Kind::categories)},
                            {"Sources", SidebarItem(SidebarItem::Kind::sources)},
                            {"Projects", SidebarItem(SidebarItem::Kind::allProjects)},
                            {"Stacks", SidebarItem(SidebarItem::Kind::stacks)}};
  std::printf("%-34s %10s %12s\n", "figure (median)", "value", "unit");
  for (const Screen &screen : screens) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      // From an empty screen, so that only the measured screen is built.
      toFrame(window, [&] { model.setSelection(SidebarItem(SidebarItem::Kind::recentlyDeleted)); });
      times.push_back(toFrame(window, [&] { model.setSelection(screen.destination); }));
    }
    std::printf("open %-29s %10.1f %12s\n", screen.name, median(times), "ms");
  }

  // Chip switches on Sources: a chip on, then back to All.
  model.setSelection(SidebarItem(SidebarItem::Kind::sources));
  toFrame(window, [] {});
  std::vector<double> on, off;
  for (int run = 0; run < runs; ++run) {
    QQuickItem *chip = findNamed(window.contentItem(), QStringLiteral("chip"));
    QQuickItem *all = findNamed(window.contentItem(), QStringLiteral("allChip"));
    if (!chip || !all) {
      std::fprintf(stderr, "no chips drawn\n");
      return 1;
    }
    on.push_back(toFrame(window, [&] { QMetaObject::invokeMethod(chip, "tapped"); }));
    off.push_back(toFrame(window, [&] { QMetaObject::invokeMethod(all, "tapped"); }));
  }
  std::printf("%-34s %10.1f %12s\n", "chip on (Sources)", median(on), "ms");
  std::printf("%-34s %10.1f %12s\n", "chip back to All (Sources)", median(off), "ms");
  // The figures are out; the views' teardown is not measured and is skipped.
  std::fflush(stdout);
  std::_Exit(0);
}
