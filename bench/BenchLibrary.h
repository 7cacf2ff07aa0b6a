#pragma once

// A large library for the view benchmarks, and the time from a change to the next drawn frame.

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace quorvane::bench {

// A new identifier in the store's text form, made by SQLite.
inline const QString kNewId = QStringLiteral(
    "(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(2)) || '-' ||"
    " hex(randomblob(2)) || '-' || hex(randomblob(6)))");

// N screenshots of 2880×1800 taken 347 s apart over 400 days, from 40 source applications,
// filed by year and month, as if imported earlier (no files on disk).
inline void importItems(PersistenceStack &stack, int items) {
  ScreenshotRepository repository(stack);
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
  stack.transaction([&] {
    for (int i = 0; i < items; ++i) {
      ScreenshotDraft draft;
      const QDateTime captured = start.addSecs(qint64(i) * 347);
      draft.originalFilename = QStringLiteral("Screenshot %1.png").arg(i);
      draft.managedRelPath = QStringLiteral("Originals/%1/%2.png")
                                 .arg(captured.toString(QStringLiteral("yyyy/MM")))
                                 .arg(i);
      draft.contentHash = QStringLiteral("bench-%1").arg(i);
      draft.fileSize = 250000 + i % 1000;
      draft.width = 2880;
      draft.height = 1800;
      draft.fileType = QStringLiteral("png");
      draft.captureDate = captured;
      draft.sourceAppName = QStringLiteral("App %1").arg(i % 40);
      repository.importScreenshot(draft);
    }
  });
}

// N items over 400 days (a title each, 40 source applications), a category on every third,
// 50 projects, 300 stacks.
inline void seed(PersistenceStack &stack, int items) {
  importItems(stack, items);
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
inline double toFrame(QQuickWindow &window, const std::function<void()> &change) {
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

inline QQuickItem *findNamed(QQuickItem *root, const QString &name) {
  if (root->isVisible() && root->objectName() == name)
    return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findNamed(child, name))
      return found;
  return nullptr;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// A view benchmark draws offscreen unless QT_QPA_PLATFORM says otherwise, and prints its
// table line by line. Call before making the application.
inline void prepareViewBench() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

// A view benchmark's --items N (library size) and --runs R (runs per figure).
struct ViewBenchArgs {
  int items = 100000;
  int runs = 5;
};
inline ViewBenchArgs viewBenchArgs(const QStringList &args) {
  ViewBenchArgs parsed;
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--items"))
      parsed.items = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--runs"))
      parsed.runs = std::max(1, args[i + 1].toInt());
  }
  return parsed;
}

} // namespace quorvane::bench
