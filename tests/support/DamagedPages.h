#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quorvane::test {

// Writes random bytes over the root page of each named table of an SQLite file, as a failing
// disk or a stray writer would. With changeFirst, another connection first writes to the file
// (and takes it back), so that a connection holding it open reads its pages again.
inline void damageRootPages(const QString &path, const QStringList &tables,
                            bool changeFirst = false) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  const auto scalar = [db](const QByteArray &sql) {
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    qint64 value = -1;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
  };
  const qint64 pageSize = scalar("PRAGMA page_size");
  QList<qint64> pages;
  for (const QString &table : tables)
    pages.append(
        scalar("SELECT rootpage FROM sqlite_schema WHERE name = '" + table.toUtf8() + "'"));
  if (changeFirst)
    sqlite3_exec(db, "CREATE TABLE bump(x); DROP TABLE bump;", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  ASSERT_GT(pageSize, 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QRandomGenerator rng(3);
  for (const qint64 page : pages) {
    ASSERT_GT(page, 1);
    QByteArray noise(int(pageSize), Qt::Uninitialized);
    for (char &byte : noise)
      byte = char(rng.bounded(256));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write(noise), pageSize);
  }
}

// The two pages of a search index that every search and write reads.
inline const QStringList searchIndexRoots = {QStringLiteral("fts_data"), QStringLiteral("fts_idx")};

} // namespace quorvane::test
