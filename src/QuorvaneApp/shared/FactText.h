#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace quorvane {

// How an item's facts read wherever a view lists them (the inspector's facts, the panel's card
// details), in the user's locale.
namespace FactText {
// Abbreviated date and time to the minute ("Jan 5, 2026 at 3:04 PM").
QString date(const QDateTime &moment);
// Decimal units with one decimal, as file managers show sizes ("1.2 MB").
QString fileSize(std::int64_t bytes);
} // namespace FactText

} // namespace quorvane
