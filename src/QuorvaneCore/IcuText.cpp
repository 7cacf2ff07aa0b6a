#include "QuorvaneCore/IcuText.h"

namespace quorvane {

icu::Locale icuLocale(const QLocale &locale) {
  // ICU's reading of the POSIX "C" locale.
  if (locale.language() == QLocale::C)
    return icu::Locale("en_US_POSIX");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
  return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

QString fromIcu(const icu::UnicodeString &text) {
  return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace quorvane
