#pragma once

#include "PersistenceKit/OCRResult.h"
#include "QuorvaneCore/ModelValues.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane::OCRSectionText {

// What the recognised-text section shows for an item.
enum class Content { waiting, reading, text, noText, failed, off, recording };

// The file-facts wording of a recognition status.
QString ocrLabel(ProcessingStatus status);

// The text offered to the user: the clean text when set (even empty), else the raw text.
std::optional<QString> shownText(const std::optional<OCRResult> &result);

// A screen recording has no text to read, whatever its status says.
Content content(ProcessingStatus status, const std::optional<OCRResult> &result, bool isRecording);

// The sentence shown for every content but `text` (empty for `text`).
QString message(Content content);

// Whether "Reprocess" / "Try Again" are offered: never for a recording.
bool offersReprocess(bool isRecording);

// Mean confidence as a whole percentage, truncated: 0.999 gives 99.
int confidencePercent(double meanConfidence);

// "On device · 87% confidence · EN"; without languages the last part is left out.
QString footer(double meanConfidence, const QList<QString> &detectedLanguages);

} // namespace quorvane::OCRSectionText
