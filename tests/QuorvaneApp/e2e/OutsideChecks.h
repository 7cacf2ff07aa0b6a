#pragma once

// Looking at the library the way another program would: databases opened read-only with the
// SQLite C API, files compared byte for byte, and screenshots written the way screenshot tools
// write them.

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace quorvane::test {

// A database file opened read-only.
class OutsideView {
public:
  explicit OutsideView(const QString &path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
      error_ = QString::fromUtf8(sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~OutsideView() { sqlite3_close(db_); }
  OutsideView(const OutsideView &) = delete;
  OutsideView &operator=(const OutsideView &) = delete;

  bool isOpen() const { return db_ != nullptr; }
  QString error() const { return error_; }

  // Every row of the query as text columns; an empty list (and error()) on failure.
  QList<QStringList> rows(const char *sql, const QStringList &params = {}) {
    QList<QStringList> result;
    if (!db_)
      return result;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      error_ = QString::fromUtf8(sqlite3_errmsg(db_));
      return result;
    }
    for (int i = 0; i < params.size(); ++i) {
      const QByteArray bytes = params[i].toUtf8();
      sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      QStringList row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        row << (text ? QString::fromUtf8(text) : QString());
      }
      result << row;
    }
    if (rc != SQLITE_DONE)
      error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return result;
  }

  QString value(const char *sql, const QStringList &params = {}) {
    const QList<QStringList> found = rows(sql, params);
    return found.isEmpty() || found.first().isEmpty() ? QString() : found.first().first();
  }

private:
  sqlite3 *db_ = nullptr;
  QString error_;
};

// A screen-like PNG carrying the given lines of text, large and clear enough to be read back.
inline QByteArray screenshotPng(const QStringList &lines, int width = 760) {
  const int lineHeight = 54;
  QImage image(width, 40 + lineHeight * int(lines.size()), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  for (int i = 0; i < lines.size(); ++i)
    painter.drawText(24, 20 + lineHeight * i + 36, lines[i]);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline QString sha256(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How screenshot tools put a file into place.
enum class WriteStyle {
  hiddenRename, // written under a hidden temporary name, then renamed into place
  chunked,      // written in place in several pieces over about a second
  copiedIn,     // made elsewhere, then copied in
};

inline const char *writeStyleName(WriteStyle style) {
  switch (style) {
  case WriteStyle::hiddenRename:
    return "hidden file renamed into place";
  case WriteStyle::chunked:
    return "written in chunks";
  case WriteStyle::copiedIn:
    return "copied in";
  }
  return "?";
}

// Puts the bytes at `path` the given way; `elsewhere` is a folder outside every watched one,
// `pause` waits between chunks (and may run an event loop). Empty on success, else what failed.
inline QString writeScreenshot(const QString &path, const QByteArray &bytes, WriteStyle style,
                               const QString &elsewhere, const std::function<void(int)> &pause) {
  const QFileInfo target(path);
  switch (style) {
  case WriteStyle::hiddenRename: {
    const QString hidden = target.path() + "/." + target.fileName() + ".part";
    if (!writeFile(hidden, bytes))
      return "cannot write " + hidden;
    if (!QFile::rename(hidden, path))
      return "cannot rename to " + path;
    return {};
  }
  case WriteStyle::chunked: {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return "cannot open " + path;
    const qsizetype pieces = 6;
    const qsizetype piece = (bytes.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
      if (file.write(bytes.mid(at, piece)) != qMin(piece, bytes.size() - at) || !file.flush())
        return "cannot write a chunk of " + path;
      // Shorter than the stable-file poll, so two equal samples never straddle a gap.
      pause(180);
    }
    file.close();
    return {};
  }
  case WriteStyle::copiedIn: {
    const QString source = elsewhere + "/" + target.fileName();
    if (!writeFile(source, bytes))
      return "cannot write " + source;
    if (!QFile::copy(source, path))
      return "cannot copy to " + path;
    return {};
  }
  }
  return "unknown write style";
}

// Every file under the folder with exactly these bytes.
inline QStringList filesWithBytes(const QString &folder, const QByteArray &bytes) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (QFileInfo(path).size() == bytes.size() && readAll(path) == bytes)
      found << path;
  }
  return found;
}

// The item ids whose entry in the search index file matches the word.
inline QStringList indexHits(const QString &indexPath, const QString &word) {
  OutsideView index(indexPath);
  QStringList ids;
  for (const QStringList &row :
       index.rows("SELECT screenshot_id FROM fts WHERE fts MATCH ?", {'"' + word + '"'}))
    ids << row.first();
  return ids;
}

// The text form of an original's place in the library: Originals/YYYY/MM/<UUID>.png.
inline const char *originalPathPattern() {
  return R"(^Originals/(\d{4})/(\d{2})/([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\.png$)";
}

// Where one library's files are, as another program finds them.
struct LibraryOnDisk {
  QString root;             // the library folder (Library.store, Originals/, Thumbnails/)
  QString screenshotFolder; // the screenshot tool's folder, which the original leaves
  QString visibleFolder;    // where the original is filed
  QString store() const { return root + "/Library.store"; }
  QString index() const { return root + "/SearchIndex.sqlite"; }
};

// Everything an imported screenshot leaves on disk: one record (recognition done, Markdown
// holding its word), the original byte for byte at Originals/YYYY/MM/<UUID>.png, a thumbnail
// that decodes, its text in the index under the word only it carries, and the original filed
// intact into the visible folder under its own name. Checks with gtest; gives the item's id.
inline QString expectImported(const LibraryOnDisk &library, const QString &name,
                              const QString &word, const QByteArray &bytes) {
  OutsideView db(library.store());
  EXPECT_TRUE(db.isOpen()) << db.error().toStdString();
  const QList<QStringList> rows =
      db.rows("SELECT id, managedRelPath, thumbnailRelPath, originalFilename, ocrStatusRaw, "
              "markdownText, strftime('%Y/%m', captureDate / 1000, 'unixepoch', 'localtime') "
              "FROM ScreenshotItem WHERE contentHash = ?",
              {sha256(bytes)});
  EXPECT_EQ(rows.size(), 1) << db.error().toStdString();
  if (rows.size() != 1)
    return {};
  const QStringList &row = rows.first();
  const QString id = row[0];

  const QRegularExpressionMatch match =
      QRegularExpression(QString::fromLatin1(originalPathPattern())).match(row[1]);
  EXPECT_TRUE(match.hasMatch()) << row[1].toStdString();
  EXPECT_EQ(match.captured(1) + "/" + match.captured(2), row[6]);
  EXPECT_EQ(readAll(library.root + "/" + row[1]), bytes);

  EXPECT_TRUE(QRegularExpression(R"(^Thumbnails/[0-9A-F-]{36}\.jpg$)").match(row[2]).hasMatch())
      << row[2].toStdString();
  EXPECT_FALSE(row[2].isEmpty() || QImage(library.root + "/" + row[2]).isNull())
      << row[2].toStdString();
  EXPECT_EQ(row[3], name);

  EXPECT_EQ(row[4], "done");
  const QString text =
      db.value("SELECT rawText FROM OCRResult WHERE screenshotID = ?", {id}).toLower();
  EXPECT_TRUE(text.contains(word)) << text.toStdString();
  EXPECT_EQ(indexHits(library.index(), word), QStringList{id});
  EXPECT_TRUE(row[5].toLower().contains(word)) << row[5].toStdString();

  EXPECT_FALSE(QFileInfo::exists(library.screenshotFolder + "/" + name));
  const QStringList filed = filesWithBytes(library.visibleFolder, bytes);
  EXPECT_EQ(filed.size(), 1);
  if (filed.size() == 1) {
    EXPECT_EQ(QFileInfo(filed.first()).fileName(), name);
  }
  return id;
}

// An item kept across a restart: its original byte for byte in the library and its text in the
// index under the word only it carries. Checks with gtest; gives the item's id.
inline QString expectKeptAndSearchable(const LibraryOnDisk &library, const QString &word,
                                       const QByteArray &bytes) {
  OutsideView db(library.store());
  const QString id =
      db.value("SELECT id FROM ScreenshotItem WHERE contentHash = ?", {sha256(bytes)});
  EXPECT_FALSE(id.isEmpty()) << "no item for " << word.toStdString();
  if (id.isEmpty())
    return {};
  const QString rel = db.value("SELECT managedRelPath FROM ScreenshotItem WHERE id = ?", {id});
  EXPECT_EQ(readAll(library.root + "/" + rel), bytes);
  EXPECT_EQ(indexHits(library.index(), word), QStringList{id})
      << "recognised: "
      << db.value("SELECT rawText FROM OCRResult WHERE screenshotID = ?", {id}).toStdString()
      << "; indexed: "
      << OutsideView(library.index())
             .value("SELECT ocr || ' | ' || filename FROM fts WHERE screenshot_id = ?", {id})
             .toStdString();
  return id;
}

} // namespace quorvane::test
