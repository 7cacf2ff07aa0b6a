#pragma once

#include "MarkdownMetadata.h"
#include "OCRKit/OCRBlock.h"
#include "QuorvaneCore/ModelValues.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorvane::MarkdownConverter {

// One reconstructed line of the page: its blocks, left to right.
struct Row {
  QList<OCRBlock> blocks;
  double maxHeight() const;
  double midY() const; // of the leftmost block; 0 for an empty row
};

inline constexpr double rowTolerance = 0.012;
inline constexpr double columnTolerance = 0.06;
inline constexpr double headingFactor = 1.35;
inline constexpr int headingLengthLimit = 80;

// Turns recognised blocks (in stored reading order) into Markdown. Never fails. The capture
// date of AI-ready metadata is written in the given locale and time zone (by default the
// user's).
QString convert(const QList<OCRBlock> &blocks, MarkdownMode mode,
                const std::optional<MarkdownMetadata> &metadata = std::nullopt,
                const QLocale &locale = QLocale(),
                const QTimeZone &zone = QTimeZone::systemTimeZone());

QList<Row> groupIntoRows(const QList<OCRBlock> &blocks);
std::optional<int> tableRun(const QList<Row> &rows, int from);
QString pipeTable(const QList<Row> &rows);
bool isCodeLine(const QString &line);
QString guessLanguage(const QString &code);
std::optional<QString> numberedContent(const QString &line);
const QSet<QString> &bulletMarkers();

} // namespace quorvane::MarkdownConverter
