#include "MarkdownConverter.h"

#include "QuorvaneCore/DateTimeText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace quorvane::MarkdownConverter {

namespace {

// User-perceived characters of a text.
QStringList graphemes(const QString &text) {
  QStringList result;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    result.append(text.mid(start, end - start));
    start = end;
  }
  return result;
}

QString firstGrapheme(const QString &text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return end <= 0 ? QString() : text.left(end);
}

bool isHorizontalSpace(QChar c) {
  return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Tabs and space separators off both ends; line breaks stay.
QString trimmed(const QString &text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isHorizontalSpace(text[start]))
    ++start;
  while (end > start && isHorizontalSpace(text[end - 1]))
    --end;
  return text.mid(start, end - start);
}

bool isLetterOrNumber(const QString &character) {
  const QList<uint> codePoints = character.toUcs4();
  if (codePoints.isEmpty())
    return false;
  const auto c = static_cast<UChar32>(codePoints.first());
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

QString joinRow(const Row &row) {
  QStringList texts;
  for (const OCRBlock &block : row.blocks)
    texts.append(block.text);
  return texts.join(QStringLiteral("  "));
}

QString structure(const QList<Row> &rows, bool suppressTopHeading) {
  QList<double> heights;
  for (const Row &row : rows)
    for (const OCRBlock &block : row.blocks)
      heights.append(block.box.height);
  std::sort(heights.begin(), heights.end());
  const double threshold =
      heights.isEmpty() ? 0.0 : heights[(heights.size() - 1) / 2] * headingFactor;

  QStringList parts;
  QStringList pendingCode;
  bool wroteHeading = suppressTopHeading;
  const auto flushCode = [&] {
    if (pendingCode.isEmpty())
      return;
    const QString code = pendingCode.join(QLatin1Char('\n'));
    parts.append(QStringLiteral("```") + guessLanguage(code) + QLatin1Char('\n') + code +
                 QStringLiteral("\n```"));
    pendingCode.clear();
  };

  int index = 0;
  while (index < rows.size()) {
    if (const auto run = tableRun(rows, index)) {
      flushCode();
      parts.append(pipeTable(rows.mid(index, *run)));
      index += *run;
      continue;
    }
    const Row &row = rows[index];
    const QString line = trimmed(joinRow(row));
    ++index;
    if (line.isEmpty())
      continue;
    const QString first = firstGrapheme(line);
    if (first.size() == line.size() && !isLetterOrNumber(first))
      continue;
    if (isCodeLine(line)) {
      pendingCode.append(line);
      continue;
    }
    flushCode();
    if (bulletMarkers().contains(first)) {
      const QString rest = trimmed(line.mid(first.size()));
      if (!rest.isEmpty()) {
        parts.append(QStringLiteral("- ") + rest);
        continue;
      }
    }
    if (const auto numbered = numberedContent(line)) {
      parts.append(*numbered);
      continue;
    }
    if (row.maxHeight() > threshold && graphemes(line).size() < headingLengthLimit) {
      parts.append((wroteHeading ? QStringLiteral("## ") : QStringLiteral("# ")) + line);
      wroteHeading = true;
      continue;
    }
    parts.append(line);
  }
  flushCode();
  return parts.join(QStringLiteral("\n\n"))
      .replace(QStringLiteral("\n\n- "), QStringLiteral("\n- "));
}

} // namespace

double Row::maxHeight() const {
  double height = 0;
  for (const OCRBlock &block : blocks)
    height = std::max(height, block.box.height);
  return height;
}

double Row::midY() const {
  return blocks.isEmpty() ? 0.0 : blocks.first().box.midY();
}

const QSet<QString> &bulletMarkers() {
  static const QSet<QString> markers{
      QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA"),
      QStringLiteral("\u00B7"), QStringLiteral("\u2023"), QStringLiteral("\u2013"),
      QStringLiteral("-"),      QStringLiteral("*"),      QStringLiteral("\u00BB")};
  return markers;
}

QList<Row> groupIntoRows(const QList<OCRBlock> &blocks) {
  QList<Row> rows;
  for (const OCRBlock &block : blocks) {
    const double middle = block.box.midY();
    if (!rows.isEmpty() && std::abs(rows.last().midY() - middle) < rowTolerance) {
      QList<OCRBlock> &row = rows.last().blocks;
      row.append(block);
      std::stable_sort(row.begin(), row.end(),
                       [](const OCRBlock &a, const OCRBlock &b) { return a.box.x < b.box.x; });
    } else {
      rows.append(Row{{block}});
    }
  }
  return rows;
}

std::optional<int> tableRun(const QList<Row> &rows, int from) {
  if (from < 0 || from >= rows.size())
    return std::nullopt;
  const QList<OCRBlock> &anchor = rows[from].blocks;
  const qsizetype columns = anchor.size();
  if (columns < 2)
    return std::nullopt;
  int count = 0;
  for (qsizetype i = from; i < rows.size(); ++i) {
    const QList<OCRBlock> &blocks = rows[i].blocks;
    if (blocks.size() != columns)
      break;
    bool aligned = true;
    for (qsizetype c = 0; c < columns; ++c) {
      if (std::abs(blocks[c].box.x - anchor[c].box.x) >= columnTolerance) {
        aligned = false;
        break;
      }
    }
    if (!aligned)
      break;
    ++count;
  }
  if (count < 2)
    return std::nullopt;
  return count;
}

QString pipeTable(const QList<Row> &rows) {
  if (rows.isEmpty())
    return QString();
  const auto line = [](const Row &row) {
    QStringList cells;
    for (const OCRBlock &block : row.blocks)
      cells.append(QString(block.text).replace(QLatin1Char('|'), QStringLiteral("\\|")));
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  };
  QStringList lines{line(rows.first())};
  lines.append(QStringLiteral("|") + QStringLiteral(" --- |").repeated(rows.first().blocks.size()));
  for (qsizetype i = 1; i < rows.size(); ++i)
    lines.append(line(rows[i]));
  return lines.join(QLatin1Char('\n'));
}

bool isCodeLine(const QString &line) {
  static const QStringList markers{
      QStringLiteral("{"),       QStringLiteral("}"),        QStringLiteral("();"),
      QStringLiteral("=>"),      QStringLiteral("func "),    QStringLiteral("def "),
      QStringLiteral("import "), QStringLiteral("let "),     QStringLiteral("var "),
      QStringLiteral("return "), QStringLiteral("class "),   QStringLiteral("</"),
      QStringLiteral("/>"),      QStringLiteral("#include"), QStringLiteral("const "),
      QStringLiteral("public ")};
  return std::any_of(markers.begin(), markers.end(),
                     [&](const QString &marker) { return line.contains(marker); });
}

QString guessLanguage(const QString &code) {
  const auto has = [&](const char *text) { return code.contains(QLatin1String(text)); };
  if (has("func ") || has("guard ") || has("let "))
    return QStringLiteral("swift");
  if (has("def ") || (has("import ") && has(":")))
    return QStringLiteral("python");
  if (has("const ") || has("=>") || has("function "))
    return QStringLiteral("javascript");
  if (has("</") || has("<div"))
    return QStringLiteral("html");
  return QString();
}

std::optional<QString> numberedContent(const QString &line) {
  static const QRegularExpression pattern(QStringLiteral(R"(^\d{1,3}[.)]\s+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch())
    return std::nullopt;
  const qsizetype end = match.capturedEnd();
  const QString marker = trimmed(line.left(end)).replace(QLatin1Char(')'), QLatin1Char('.'));
  return marker + QLatin1Char(' ') + trimmed(line.mid(end));
}

QString convert(const QList<OCRBlock> &blocks, MarkdownMode mode,
                const std::optional<MarkdownMetadata> &metadata, const QLocale &locale,
                const QTimeZone &zone) {
  const QList<Row> rows = groupIntoRows(blocks);
  switch (mode) {
  case MarkdownMode::exact: {
    QStringList lines;
    for (const Row &row : rows)
      lines.append(joinRow(row));
    return lines.join(QLatin1Char('\n'));
  }
  case MarkdownMode::clean:
    return structure(rows, false);
  case MarkdownMode::aiReady:
    break;
  }

  QStringList parts;
  if (metadata && metadata->title && !metadata->title->isEmpty())
    parts.append(QStringLiteral("# ") + *metadata->title);
  const QString body = structure(rows, metadata && metadata->title.has_value());
  if (!body.isEmpty())
    parts.append(body);
  if (metadata) {
    QStringList lines{QStringLiteral("## ") +
                          QCoreApplication::translate("MarkdownConverter", "Source Metadata"),
                      QString()};
    if (metadata->sourceApp)
      lines.append(QStringLiteral("- ") +
                   QCoreApplication::translate("MarkdownConverter", "Source application: %1")
                       .arg(*metadata->sourceApp));
    if (metadata->captureDate)
      lines.append(QStringLiteral("- ") +
                   QCoreApplication::translate("MarkdownConverter", "Captured: %1")
                       .arg(dateTimeText(*metadata->captureDate, locale, MonthStyle::full, zone)));
    if (metadata->category)
      lines.append(QStringLiteral("- ") +
                   QCoreApplication::translate("MarkdownConverter", "Category: %1")
                       .arg(*metadata->category));
    if (lines.size() > 2)
      parts.append(lines.join(QLatin1Char('\n')));
  }
  return parts.join(QStringLiteral("\n\n"));
}

} // namespace quorvane::MarkdownConverter
