#include "ProcessingDotStyle.h"

#include <QCoreApplication>

namespace quorvane::ui {

ProcessingDotStyle ProcessingDotStyle::forStatus(ProcessingStatus status) {
  switch (status) {
  case ProcessingStatus::pending:
    return {ThemeToken::separator,
            QCoreApplication::translate("ProcessingDotStyle", "Waiting to process")};
  case ProcessingStatus::running:
    return {ThemeToken::accentSoft,
            QCoreApplication::translate("ProcessingDotStyle", "Processing\u2026")};
  case ProcessingStatus::done:
    return {ThemeToken::accent, QCoreApplication::translate("ProcessingDotStyle", "Processed")};
  case ProcessingStatus::failed:
    return {ThemeToken::destructive,
            QCoreApplication::translate("ProcessingDotStyle", "Needs attention")};
  case ProcessingStatus::skipped:
    return {ThemeToken::separator,
            QCoreApplication::translate("ProcessingDotStyle", "Not processed")};
  }
  return {ThemeToken::separator, QString()};
}

QString ProcessingDotStyle::accessibilityLabel(ProcessingStatus status) {
  return QCoreApplication::translate("ProcessingDotStyle", "Processing status: %1")
      .arg(forStatus(status).helpText);
}

} // namespace quorvane::ui
