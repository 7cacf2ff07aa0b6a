#include "QuorvaneApp/organize/ChipOptions.h"

#include <algorithm>

namespace quorvane::ChipOptions {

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
  QList<Option> out = OrganizeQuery::categoryCounts(store);
  sortCategories(out);
  return out;
}

QList<Option> sources(PersistenceStack &store) {
  QList<Option> out = OrganizeQuery::sourceCounts(store);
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
