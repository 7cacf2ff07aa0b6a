// The organising screens with a large library: time from choosing Categories, Sources, Projects
// or Stacks to the screen's first drawn frame, and from tapping a filter chip to the re-listed
// grid's frame, with N items in the store.
//   bench_organize [--items N] [--runs R]
// The store is seeded once in a private temporary folder (a category on every third item, 40
// source applications, 50 projects, 300 stacks); the content column is drawn offscreen unless
// QT_QPA_PLATFORM says otherwise. The figures are medians over R runs.

#include "QuorvaneApp/app/AppModule.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"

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

namespace {

// A new identifier in the store's text form, made by SQLite.
const QString kNewId = QStringLiteral(
    "(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(2)) || '-' ||"
    " hex(randomblob(2)) || '-' || hex(randomblob(6)))");

void seed(PersistenceStack &stack, int items) {
  ScreenshotRepository repository(stack);
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
  stack.transaction([&] {
    for (int i = 0; i < items; ++i) {
      ScreenshotDraft draft;
      const QDateTime captured = start.addSecs(qint64(i) * 347);
      draft.originalFilename = QStringLiteral("Screenshot %1.png").arg(i);
      draft.managedRelPath = QStringLiteral("Originals/%1.png").arg(i);
      draft.contentHash = QStringLiteral("bench-%1").arg(i);
      draft.fileSize = 250000;
      draft.width = 2880;
      draft.height = 1800;
      draft.fileType = QStringLiteral("png");
      draft.captureDate = captured;
      draft.sourceAppName = QStringLiteral("App %1").arg(i % 40);
      repository.importScreenshot(draft);
    }
  });
  SqliteDatabase &db = stack.database();
  stack.transaction([&] {
    db.exec(QStringLiteral(
        "UPDATE ScreenshotItem SET title = 'Screenshot of window ' || (rowid % 977)"));
    for (int c = 0; c < 8; ++c)
      db.exec(QStringLiteral("INSERT INTO Category (id, name, isSystem, isArchived, createdDate)"
                             " VALUES (") +
              kNewId + QStringLiteral(", 'Category %1', 0, 0, %1)").arg(c));
    // Categories, projects and stacks are numbered by their dates and sort orders.
    db.exec(QStringLiteral("UPDATE ScreenshotItem SET categoryID = (SELECT id FROM Category c"
                           " WHERE c.createdDate = ScreenshotItem.rowid % 8)"
                           " WHERE rowid % 3 = 0"));
    for (int p = 0; p < 50; ++p)
      db.exec(QStringLiteral("INSERT INTO Project (id, name, createdDate, modifiedDate,"
                             " sortOrder, isArchived) VALUES (") +
              kNewId +
              QStringLiteral(", 'Project %1', 0, 0, %1, %2)").arg(p).arg(p % 7 == 0 ? 1 : 0));
    db.exec(QStringLiteral("INSERT INTO ProjectMembership (id, screenshotID, projectID,"
                           " addedDate, sortOrder) SELECT ") +
            kNewId +
            QStringLiteral(", i.id, (SELECT id FROM Project p WHERE p.sortOrder = i.rowid % 50),"
                           " 0, 0 FROM ScreenshotItem i WHERE i.rowid % 4 = 0"));
    for (int s = 0; s < 300; ++s)
      db.exec(QStringLiteral("INSERT INTO ScreenshotStack (id, title, createdDate, modifiedDate,"
                             " sortOrder, sourceType, state) VALUES (") +
              kNewId +
              QStringLiteral(", 'Stack %1', %1, %1, 0, 'suggested', '%2')")
                  .arg(s)
                  .arg(s % 5 == 0 ? "dismissed" : "suggested"));
    db.exec(QStringLiteral("UPDATE ScreenshotItem SET stackID = (SELECT id FROM ScreenshotStack s"
                           " WHERE s.createdDate = (ScreenshotItem.rowid - 1) / 3),"
                           " stackOrder = rowid % 3 WHERE rowid <= 900"));
  });
}

// Milliseconds from running the change to the next drawn frame.
double toFrame(QQuickWindow &window, const std::function<void()> &change) {
  bool drawn = false;
  const auto connection =
      QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
  QElapsedTimer timer;
  timer.start();
  change();
  window.requestUpdate();
  while (!drawn && timer.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The views left behind go now, as the application's own loop would let them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QObject::disconnect(connection);
  return timer.nsecsElapsed() / 1e6;
}

QQuickItem *findNamed(QQuickItem *root, const QString &name) {
  if (root->isVisible() && root->objectName() == name)
    return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findNamed(child, name))
      return found;
  return nullptr;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication app(argc, argv);
  int items = 100000;
  int runs = 5;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--items"))
      items = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--runs"))
      runs = std::max(1, args[i + 1].toInt());
  }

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
  QQmlComponent component(&engine, AppModule::file("browsing/ContentColumn.qml"));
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
