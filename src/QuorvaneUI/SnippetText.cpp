#include "SnippetText.h"

#include <QTextBoundaryFinder>

namespace quorvane::ui::SnippetText {

namespace {
// Positions of the user-perceived characters equal to `marker` from `from` on.
qsizetype findMarker(const QString &text, const QString &marker, qsizetype from) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(from);
  qsizetype start = from;
  while (start < text.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
      end = text.size();
    if (QStringView(text).sliced(start, end - start) == marker)
      return start;
    start = end;
  }
  return -1;
}

void append(QList<SnippetRun> &runs, QString text, bool highlighted) {
  if (!text.isEmpty())
    runs.append({std::move(text), highlighted});
}

QString escape(const QString &text) {
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return escaped;
}
} // namespace

QString fromMatchLine(const QString &snippet) {
  const qsizetype match = findMarker(snippet, openMarker, 0);
  if (match < 0)
    return snippet;
  qsizetype lineStart = match;
  while (lineStart > 0 && snippet.at(lineStart - 1) != QLatin1Char('\n') &&
         snippet.at(lineStart - 1) != QLatin1Char('\r'))
    --lineStart;
  if (lineStart == 0)
    return snippet;
  return QStringLiteral("\u2026") + snippet.mid(lineStart);
}

QList<SnippetRun> attributed(const QString &snippet) {
  QList<SnippetRun> runs;
  qsizetype position = 0; // start of the remaining text
  while (position < snippet.size()) {
    const qsizetype open = findMarker(snippet, openMarker, position);
    if (open < 0)
      break;
    append(runs, snippet.mid(position, open - position), false);
    const qsizetype restStart = open + openMarker.size();
    const qsizetype close = findMarker(snippet, closeMarker, restStart);
    if (close < 0) {
      position = restStart; // the unmatched opening marker is dropped
      break;
    }
    append(runs, snippet.mid(restStart, close - restStart), true);
    position = close + closeMarker.size();
  }
  append(runs, snippet.mid(position), false);
  return runs;
}

QString styledText(const QList<SnippetRun> &runs, const QColor &highlight) {
  QString html;
  const QString colour = highlight.name(QColor::HexRgb);
  for (const auto &run : runs) {
    if (run.highlighted)
      html += QStringLiteral("<b><font color=\"%1\">%2</font></b>").arg(colour, escape(run.text));
    else
      html += escape(run.text);
  }
  return html;
}

} // namespace quorvane::ui::SnippetText
