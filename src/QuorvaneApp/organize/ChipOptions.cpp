#include "QuorvaneApp/organize/ChipOptions.h"

#include "QuorvaneApp/services/SectionQuery.h"

#include "PersistenceKit/Sqlite.h"

#include <QPointer>

#include <algorithm>

namespace quorvane::ChipOptions {

namespace {
QList<Option> grouped(PersistenceStack &store, const QString &sql) {
  // Counting groups reads every live item; while nothing is written, the screens opened again
  // take the counts of the last time.
  struct Cached {
    QPointer<PersistenceStack> store;
    SectionQuery::StoreStamp stamp;
    QString sql;
    QList<Option> options;
  };
  thread_local QList<Cached> cache;
  const std::optional<SectionQuery::StoreStamp> stamp = SectionQuery::storeStamp(store);
  if (stamp) {
    for (const Cached &entry : std::as_const(cache)) {
      if (entry.store == &store && entry.stamp == *stamp && entry.sql == sql)
        return entry.options;
    }
  }
  QList<Option> out;
  SqliteStatement statement = store.database().prepare(sql);
  while (statement.step())
    out.append(Option{statement.text(0), statement.int64(1)});
  if (stamp) {
    cache.removeIf([&](const Cached &entry) {
      return !entry.store || (entry.store == &store && (entry.stamp != *stamp || entry.sql == sql));
    });
    cache.append(Cached{&store, *stamp, sql, out});
  }
  return out;
}
} // namespace

bool codePointLess(const QString &a, const QString &b) {
  // UTF-16 comparison would misplace characters above U+FFFF; compare whole scalar values.
  const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

void sortCategories(QList<Option> &options) {
  std::stable_sort(options.begin(), options.end(),
                   [](const Option &a, const Option &b) { return codePointLess(a.name, b.name); });
}

void sortSources(QList<Option> &options) {
  std::stable_sort(options.begin(), options.end(), [](const Option &a, const Option &b) {
    if (a.count != b.count)
      return a.count > b.count;
    return codePointLess(a.name, b.name);
  });
}

QList<Option> categories(PersistenceStack &store) {
  QList<Option> out =
      grouped(store, QStringLiteral("SELECT c.name, COUNT(*) FROM ScreenshotItem i"
                                    " JOIN Category c ON c.id = i.categoryID"
                                    " WHERE i.deletedDate IS NULL GROUP BY c.name"));
  sortCategories(out);
  return out;
}

QList<Option> sources(PersistenceStack &store) {
  // An empty name is a group of its own; only a missing one joins "Unknown".
  QList<Option> out = grouped(store, QStringLiteral("SELECT COALESCE(sourceAppName, 'Unknown') AS"
                                                    " source, COUNT(*) FROM ScreenshotItem"
                                                    " WHERE deletedDate IS NULL GROUP BY source"));
  sortSources(out);
  return out;
}

std::int64_t total(const QList<Option> &options) {
  std::int64_t sum = 0;
  for (const Option &option : options)
    sum += option.count;
  return sum;
}

} // namespace quorvane::ChipOptions
