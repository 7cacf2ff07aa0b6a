#pragma once

#include <QString>

#include <optional>

namespace quorvane {

// An item's title from its recognised text: the first line of more than three characters (as
// the user sees characters), cut after 64; none when no line has that many.
struct DerivedTitle {
  static std::optional<QString> of(const QString &rawText);
};

} // namespace quorvane
