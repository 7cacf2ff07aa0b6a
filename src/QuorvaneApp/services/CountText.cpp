#include "QuorvaneApp/services/CountText.h"

namespace quorvane::CountText {

QString screenshots(std::int64_t count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" screenshot") : QStringLiteral(" screenshots"));
}

} // namespace quorvane::CountText
