/*
 * Formats through a default-constructed QLocale, so both texts follow the application's default
 * locale at the time of the call.
 */
#include "QuorvaneApp/shared/FactText.h"

#include "QuorvaneCore/DateTimeText.h"

#include <QLocale>

namespace quorvane {

QString FactText::date(const QDateTime &moment) {
  return dateTimeText(moment, QLocale(), MonthStyle::abbreviated);
}

QString FactText::fileSize(std::int64_t bytes) {
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace quorvane
