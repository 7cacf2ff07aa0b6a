#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quorvane {

// Relative dates for the item cells, in the language the interface is shown in: the card's
// named phrase ("yesterday", "3 hours ago", "last week") and the row's elapsed time
// ("2 hr, 5 min").
namespace RelativeTime {
QString named(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());
QString elapsed(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());
} // namespace RelativeTime

} // namespace quorvane
