#pragma once

#include <QDateTime>
#include <QString>

namespace quorvane {

// English relative dates for the item cells: the card's named phrase ("yesterday",
// "3 hours ago", "last week") and the row's elapsed time ("2 hr, 5 min").
namespace RelativeTime {
QString named(const QDateTime &date, const QDateTime &now);
QString elapsed(const QDateTime &date, const QDateTime &now);
} // namespace RelativeTime

} // namespace quorvane
