#pragma once

#include "QuorvaneApp/services/OrganizeQuery.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace quorvane {

// The filter chips of the category and source browsers: one option per group of live items
// with the group's size, counted by the store (OrganizeQuery), never by loading the items.
namespace ChipOptions {

using Option = OrganizeQuery::GroupCount;

// The group of items without a source application (and of an application of that name).
inline const QString &unknownSource = OrganizeQuery::unknownSource;

// Plain string order: Unicode scalar values after canonical composition, case-sensitive and
// the same in every locale (every capital Latin letter before every small one).
bool codePointLess(const QString &a, const QString &b);

// Categories: by name in code-point order.
void sortCategories(QList<Option> &options);
// Sources: larger groups first, equal sizes by name in code-point order.
void sortSources(QList<Option> &options);

// Live items with a category, grouped by the category's name, sorted.
QList<Option> categories(PersistenceStack &store);
// Live items grouped by source application ("Unknown" where none is recorded), sorted.
QList<Option> sources(PersistenceStack &store);

// The "All" chip's count: the sum of the options.
std::int64_t total(const QList<Option> &options);

} // namespace ChipOptions
} // namespace quorvane
