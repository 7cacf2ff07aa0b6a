/*
 * Words a screenshot count through Qt's translations, where a loaded translation supplies the
 * plural forms.
 */
#include "QuorvaneApp/services/CountText.h"

#include <QCoreApplication>

namespace quorvane::CountText {

QString screenshots(std::int64_t count) {
  return QCoreApplication::translate("CountText", "%n screenshots", nullptr, int(count));
}

} // namespace quorvane::CountText
