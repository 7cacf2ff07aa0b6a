#pragma once

// Pages for bursts into the real app's watched folder: made once and kept, copied beside the
// folder and renamed in all at once, and the app's store read (never written) to see when
// they are items.

#include "BenchApp.h"
#include "BenchScreenshot.h"
#include "RealScreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <functional>
#include <numeric>

#include <unistd.h>

namespace quorvane::bench {

enum class PageKind {
  screenRgb,  // real-looking screens, 8-bit RGB as most screenshot tools save them
  screenRgba, // the same as Qt-based tools save them: 8-bit RGBA, every pixel opaque
  small,      // 1600 x 1000, a few lines: many of them for the memory burst
  textLine,   // 640 x 160, one line of text: a quick read each, for a backlog of texts
};

// A smaller page for the large burst: a few lines, distinct for every index.
inline QImage smallPage(int index) {
  QImage image(1600, 1000, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xF1, 0xEA));
  QPainter painter(&image);
  painter.fillRect(0, 0, 1600, 40, QColor(0xEC, 0xE8, 0xDE));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(22);
  painter.setFont(font);
  painter.setPen(QColor(0x1C, 0x1D, 0x1F));
  for (int line = 0; line < 8; ++line)
    painter.drawText(
        80, 120 + line * 40,
        QStringLiteral("Note %1 line %2 about the meeting schedule").arg(index).arg(line));
  painter.fillRect(900, 500, 500, 300, QColor::fromHsv(index * 37 % 360, 120, 200));
  return image;
}

inline QImage textLinePage(int index) {
  QImage image(640, 160, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect().adjusted(24, 0, -24, 0), Qt::AlignVCenter,
                   QStringLiteral("Invoice %1 paid on time").arg(100000 + index));
  return image;
}

// Pages first … first+count-1 of a kind in `folder` ("Screenshot burst NNNN.png"), made where
// missing; an empty path where one could not be written.
inline QStringList burstPages(const QString &folder, PageKind kind, int count, int first = 0,
                              const QString &prefix = QStringLiteral("Screenshot burst")) {
  QDir().mkpath(folder);
  QList<int> indexes(count);
  std::iota(indexes.begin(), indexes.end(), first);
  return QtConcurrent::blockingMapped<QStringList>(indexes, [&](int i) {
    const QString name = QStringLiteral("%1 %2.png").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
      return path;
    const QString partial = folder + QStringLiteral("/.partial-") + name;
    QImage image;
    switch (kind) {
    case PageKind::screenRgb:
      image = realScreen(i);
      break;
    case PageKind::screenRgba:
      image = realScreen(i).convertToFormat(QImage::Format_ARGB32);
      break;
    case PageKind::small:
      image = smallPage(i);
      break;
    case PageKind::textLine:
      image = textLinePage(i);
      break;
    }
    return image.save(partial, "PNG") && QFile::rename(partial, path) ? path : QString();
  });
}

inline qint64 totalBytes(const QStringList &paths) {
  return std::accumulate(
      paths.begin(), paths.end(), qint64(0),
      [](qint64 sum, const QString &path) { return sum + QFileInfo(path).size(); });
}

// Reads what the app has stored, without writing.
class StoreReader {
public:
  ~StoreReader() { close(); }
  void close() {
    sqlite3_close(store_);
    store_ = nullptr;
  }
  bool open(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &store_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_busy_timeout(store_, 1000);
    return count("%", false) >= 0;
  }
  // Texts being read now (their jobs running).
  int reading() {
    return int(single("SELECT count(*) FROM ProcessingJob WHERE statusRaw = 'running'"));
  }
  // Items whose text is still to be read.
  int unread() {
    return int(single("SELECT count(*) FROM ScreenshotItem WHERE ocrStatusRaw IN "
                      "('pending', 'running') AND deletedDate IS NULL"));
  }
  // Items whose name is like `pattern`; with `read`, those whose text recognition has ended.
  int count(const char *pattern, bool read) {
    const char *sql = read ? "SELECT count(*) FROM ScreenshotItem WHERE originalFilename LIKE ?1 "
                             "AND ocrStatusRaw IN ('done', 'failed', 'skipped')"
                           : "SELECT count(*) FROM ScreenshotItem WHERE originalFilename LIKE ?1";
    return int(single(sql, [pattern](sqlite3_stmt *statement) {
      sqlite3_bind_text(statement, 1, pattern, -1, SQLITE_STATIC);
    }));
  }
  // The newest item's row, and items named like `pattern` past a row: a poll that reads only
  // the rows a burst added, a fraction of a millisecond in a large library.
  qint64 newestRow() { return single("SELECT max(rowid) FROM ScreenshotItem"); }
  int countAfter(qint64 row, const char *pattern) {
    return int(single("SELECT count(*) FROM ScreenshotItem WHERE rowid > ?1 AND "
                      "originalFilename LIKE ?2",
                      [row, pattern](sqlite3_stmt *statement) {
                        sqlite3_bind_int64(statement, 1, row);
                        sqlite3_bind_text(statement, 2, pattern, -1, SQLITE_STATIC);
                      }));
  }
  // Waits for the app to have made its store (at most a minute).
  bool openWhenReady(const AppHome &home, const RealApp &app) {
    QElapsedTimer startup;
    startup.start();
    while (secondsSince(startup) < 60 && app.running()) {
      if (QFileInfo::exists(home.storePath) && open(home.storePath))
        return true;
      close();
      QThread::msleep(20);
    }
    return false;
  }

private:
  // The first column of the statement's one row; -1 when it cannot be read.
  qint64 single(const char *sql, const std::function<void(sqlite3_stmt *)> &bind = {}) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(store_, sql, -1, &statement, nullptr) != SQLITE_OK)
      return -1;
    if (bind)
      bind(statement);
    const qint64 value =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
  }

  sqlite3 *store_ = nullptr;
};

// Copies the pages beside the folder, so each arrives whole with one rename.
inline void stagePages(const AppHome &home, const QStringList &made) {
  for (const QString &path : made)
    QFile::copy(path, QDir(home.staging).filePath(QFileInfo(path).fileName()));
  ::sync();
  QThread::sleep(1); // the copies' writes out of the way
}

inline void movePagesIn(const AppHome &home, const QStringList &made) {
  for (const QString &path : made) {
    const QString name = QFileInfo(path).fileName();
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
  }
}

// A page moved in first and its text read: the folder is watched and the recogniser loaded, so
// the burst meets an idle app. The folder is watched only once the window is up: a page that
// came before is one the folder held at the start, so another is moved in every few seconds
// until one becomes an item. Then quiet, or as quiet as it gets in `quietLimit` seconds.
inline bool warmUp(const AppHome &home, StoreReader &store, const RealApp &app, const QString &page,
                   double quietLimit = 30) {
  constexpr const char *warmUpPages = "Screenshot warm-up %";
  QElapsedTimer since;
  since.start();
  for (int attempt = 0;
       store.count(warmUpPages, false) < 1 && secondsSince(since) < 90 && app.running();
       ++attempt) {
    const QString name =
        QStringLiteral("Screenshot warm-up %1 %2.png").arg(QFileInfo(page).baseName()).arg(attempt);
    QFile::copy(page, QDir(home.staging).filePath(name));
    QFile::rename(QDir(home.staging).filePath(name), QDir(home.shots).filePath(name));
    for (int wait = 0; wait < 250 && store.count(warmUpPages, false) < 1; ++wait)
      QThread::msleep(20);
  }
  while (store.count(warmUpPages, true) < 1 && secondsSince(since) < 150 && app.running())
    QThread::msleep(20);
  if (store.count(warmUpPages, true) < 1)
    return false;
  // Texts a kept library still has to read (a run stopped before they were) are read first.
  while (store.unread() > 0 && secondsSince(since) < 1800 && app.running())
    QThread::msleep(500);
  app.settle(1.0, 0.1, quietLimit);
  return true;
}

} // namespace quorvane::bench
