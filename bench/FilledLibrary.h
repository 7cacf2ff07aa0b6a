#pragma once

// A large library shaped as the app leaves it after months of use: the seed of BenchLibrary.h
// (40 sources, categories, projects, stacks) where every item also has its original filed in
// the visible folder (~/Desktop/Quorvane/yyyy/MM), its copy in Originals/ and its thumbnail in
// Thumbnails/ on disk, recognised text with its line boxes and Markdown (about 2 KB an item),
// every text read. The files are hard links to a few real-looking screens and their
// thumbnails, so a library of 100 000 items takes little room; the search index is left for
// the app's first start to build, as after an upgrade.

#include "BenchApp.h"
#include "BenchLibrary.h"
#include "RealScreen.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace quorvane::bench {

struct LibraryFiles {
  QStringList pages;      // real-looking screens, as PNG
  QStringList thumbnails; // their thumbnails, as the app makes them
  QList<qint64> sizes;
};

// `count` screens and their thumbnails in `folder`, made where missing.
inline LibraryFiles libraryFiles(const QString &folder, int count) {
  QDir().mkpath(folder);
  LibraryFiles files;
  for (int i = 0; i < count; ++i) {
    const QString page = QStringLiteral("%1/page-%2.png").arg(folder).arg(i);
    const QString thumbnail = QStringLiteral("%1/page-%2.jpg").arg(folder).arg(i);
    if (!QFileInfo::exists(page) || !QFileInfo::exists(thumbnail)) {
      const QImage image = realScreen(100000 + i);
      image.save(page, "PNG");
      image.scaled(512, 320, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .save(thumbnail, "JPEG", 82);
    }
    files.pages << page;
    files.thumbnails << thumbnail;
    files.sizes << QFileInfo(page).size();
  }
  return files;
}

// About `bytes` of words, in lines of up to `perLine` characters.
inline QStringList textLines(QRandomGenerator &random, int bytes, int perLine) {
  QStringList lines;
  int total = 0;
  while (total < bytes) {
    QString line = realscreen::sentence(random, 3);
    while (line.size() < perLine)
      line += QLatin1Char(' ') +
              realscreen::words().at(int(random.bounded(realscreen::words().size())));
    if (random.bounded(4) == 0)
      line += QStringLiteral(" %1").arg(random.bounded(1000000));
    total += int(line.size()) + 1;
    lines << line;
  }
  return lines;
}

// The store at home.storePath seeded with `items` (BenchLibrary.h's seed); with `filled`, the
// files, texts and Markdown the app would have made for each. False when something could not be
// written.
inline bool makeLibrary(const AppHome &home, int items, bool filled, const QString &pagesFolder) {
  QDir().mkpath(home.libraryRoot);
  PersistenceStack stack(false, home.storePath);
  seed(stack, items);
  SqliteDatabase &db = stack.database();
  db.exec(QStringLiteral(
      "UPDATE ScreenshotItem SET ocrStatusRaw = 'done', markdownStatusRaw = 'done'"));
  if (!filled)
    return true;

  const LibraryFiles files = libraryFiles(pagesFolder, 16);
  QDir().mkpath(home.libraryRoot + QStringLiteral("/Thumbnails"));
  QRandomGenerator random(7);
  bool written = true;
  stack.transaction([&] {
    SqliteStatement read = db.prepare(QStringLiteral(
        "SELECT rowid, id, managedRelPath, captureDate, originalFilename FROM ScreenshotItem"));
    struct Row {
      qint64 rowid;
      QString id, managed, name;
      qint64 captured;
    };
    std::vector<Row> rows;
    while (read.step())
      rows.push_back({read.int64(0), read.text(1), read.text(2), read.text(4), read.int64(3)});
    SqliteStatement update = db.prepare(QStringLiteral(
        "UPDATE ScreenshotItem SET originalSourcePath = ?1, thumbnailRelPath = ?2, fileSize = ?3,"
        " perceptualHash = ?4, markdownText = ?5, markdownModeRaw = 'clean', containsURL = ?6"
        " WHERE rowid = ?7"));
    SqliteStatement text = db.prepare(
        QStringLiteral("INSERT INTO OCRResult (id, screenshotID, rawText, blocksJSON,"
                       " detectedLanguages, meanConfidence, engineVersion, processedDate,"
                       " needsReview, cleanText) VALUES (") +
        kNewId + QStringLiteral(", ?1, ?2, ?3, 'en', 0.93, 'tesseract 5.3.0', ?4, 0, ?2)"));
    for (const Row &row : rows) {
      const int page = int(row.rowid % files.pages.size());
      const QDateTime captured = QDateTime::fromMSecsSinceEpoch(row.captured, Qt::UTC);
      const QString month = captured.toLocalTime().toString(QStringLiteral("yyyy/MM"));
      const QString filedFolder = home.visibleFolder + QLatin1Char('/') + month;
      const QString filed = filedFolder + QLatin1Char('/') + row.name;
      const QString managed = home.libraryRoot + QLatin1Char('/') + row.managed;
      const QString thumbnailRel = QStringLiteral("Thumbnails/%1.jpg").arg(row.rowid);
      QDir().mkpath(filedFolder);
      QDir().mkpath(QFileInfo(managed).path());
      for (const auto &[from, to] :
           {std::pair{files.pages[page], filed}, std::pair{files.pages[page], managed},
            std::pair{files.thumbnails[page], home.libraryRoot + QLatin1Char('/') + thumbnailRel}})
        written = written && ::link(QFile::encodeName(from).constData(),
                                    QFile::encodeName(to).constData()) == 0;
      const QStringList lines = textLines(random, 1000, 60);
      QString markdown = QStringLiteral("# ") + lines.first() + QStringLiteral("\n\n");
      for (qsizetype l = 1; l < lines.size(); ++l)
        markdown +=
            (l % 5 == 0 ? QStringLiteral("\n- ") : QString()) + lines[l] + QLatin1Char('\n');
      QByteArray blocks = "[";
      for (qsizetype l = 0; l < lines.size(); ++l) {
        QString escaped = lines[l];
        escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        blocks += QStringLiteral("%1{\"box\":{\"height\":0.0122,\"width\":%2,\"x\":0.21,\"y\":%3},"
                                 "\"confidence\":0.93,\"text\":\"%4\"}")
                      .arg(l ? QStringLiteral(",") : QString())
                      .arg(0.3 + 0.01 * double(l % 30))
                      .arg(0.95 - 0.02 * double(l))
                      .arg(escaped)
                      .toUtf8();
      }
      blocks += ']';
      update.reset();
      update.bindAll(filed, thumbnailRel, files.sizes[page], qint64(random.generate64()), markdown,
                     int(markdown.contains(QLatin1String("https://"))), row.rowid);
      update.run();
      text.reset();
      text.bindAll(row.id, lines.join(QLatin1Char('\n')));
      text.bindBlob(3, blocks);
      text.bindInt64(4, row.captured + 60000);
      text.run();
    }
  });
  return written;
}

} // namespace quorvane::bench
