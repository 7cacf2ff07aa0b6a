/*
 * Splits the text at newlines, trims each part and measures it in graphemes, so the length test
 * and the cut both fall on whole characters.
 */
#include "JobsKit/DerivedTitle.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace quorvane {

namespace {

QString trimSpacesAndTabs(const QString &line) {
  qsizetype start = 0;
  qsizetype end = line.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(line[start]))
    ++start;
  // On an all-blank line start has already met end, so the result is empty.
  while (end > start && blank(line[end - 1]))
    --end;
  return line.mid(start, end - start);
}

// Offsets of the user-perceived character boundaries of a text, after the first one.
QList<qsizetype> graphemeEnds(const QString &text) {
  QList<qsizetype> ends;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() != -1 && finder.position() > 0)
    ends.append(finder.position());
  return ends;
}

} // namespace

std::optional<QString> DerivedTitle::of(const QString &rawText) {
  for (const QString &part : rawText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = trimSpacesAndTabs(part);
    const QList<qsizetype> ends = graphemeEnds(line);
    // One offset per character: "abc" gives 3 and is passed over, "abcd" qualifies. ends[63] is
    // the UTF-16 offset just past the 64th, so the cut splits no surrogate pair.
    if (ends.size() > 3)
      return ends.size() > 64 ? line.left(ends[63]) : line;
  }
  return std::nullopt;
}

} // namespace quorvane
