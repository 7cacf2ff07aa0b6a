#include "QuorvaneApp/inspector/OCRSectionText.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace quorvane::OCRSectionText {

QString ocrLabel(ProcessingStatus status) {
  switch (status) {
  case ProcessingStatus::pending:
    return QCoreApplication::translate("OCRSectionText", "Waiting");
  case ProcessingStatus::running:
    return QCoreApplication::translate("OCRSectionText", "Reading text\u2026");
  case ProcessingStatus::done:
    return QCoreApplication::translate("OCRSectionText", "Done");
  case ProcessingStatus::failed:
    return QCoreApplication::translate("OCRSectionText", "Needs attention");
  case ProcessingStatus::skipped:
    return QCoreApplication::translate("OCRSectionText", "Off");
  }
  return QCoreApplication::translate("OCRSectionText", "Waiting");
}

std::optional<QString> shownText(const std::optional<OCRResult> &result) {
  if (!result)
    return std::nullopt;
  return result->displayText();
}

Content content(ProcessingStatus status, const std::optional<OCRResult> &result, bool isRecording) {
  if (isRecording)
    return Content::recording;
  switch (status) {
  case ProcessingStatus::pending:
    return Content::waiting;
  case ProcessingStatus::running:
    return Content::reading;
  case ProcessingStatus::done: {
    const std::optional<QString> text = shownText(result);
    return text && !text->isEmpty() ? Content::text : Content::noText;
  }
  case ProcessingStatus::failed:
    return Content::failed;
  case ProcessingStatus::skipped:
    return Content::off;
  }
  return Content::waiting;
}

QString message(Content content) {
  switch (content) {
  case Content::waiting:
    return QCoreApplication::translate(
        "OCRSectionText", "Waiting to read text \u2014 it happens on-device, automatically.");
  case Content::reading:
    return QCoreApplication::translate("OCRSectionText", "Reading text\u2026");
  case Content::text:
    return {};
  case Content::noText:
    return QCoreApplication::translate("OCRSectionText", "No text was found in this screenshot.");
  case Content::failed:
    return QCoreApplication::translate("OCRSectionText",
                                       "Text recognition didn't finish for this screenshot.");
  case Content::off:
    return QCoreApplication::translate("OCRSectionText", "Text recognition is turned off.");
  case Content::recording:
    return QCoreApplication::translate("OCRSectionText", "Screen recordings have no text to read.");
  }
  return {};
}

bool offersReprocess(bool isRecording) {
  return !isRecording;
}

int confidencePercent(double meanConfidence) {
  if (!std::isfinite(meanConfidence) || meanConfidence <= 0)
    return 0;
  // A small allowance keeps values such as 0.29 (28.999… after scaling) at 29.
  return int(std::floor(meanConfidence * 100 + 1e-9));
}

QString footer(double meanConfidence, const QList<QString> &detectedLanguages) {
  QStringList parts{QCoreApplication::translate("OCRSectionText", "On device"),
                    QCoreApplication::translate("OCRSectionText", "%1% confidence")
                        .arg(confidencePercent(meanConfidence))};
  if (!detectedLanguages.isEmpty())
    parts.append(detectedLanguages.first().toUpper());
  return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace quorvane::OCRSectionText
