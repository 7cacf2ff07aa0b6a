#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace quorvane::ui {

// One piece of a search snippet; highlighted pieces are the matched terms.
struct SnippetRun {
  QString text;
  bool highlighted = false;
  bool operator==(const SnippetRun &) const = default;
};

namespace SnippetText {

inline const QString openMarker = QStringLiteral("\u00AB");  // «
inline const QString closeMarker = QStringLiteral("\u00BB"); // »

// Splits a snippet at its «…» markers. Matched markers disappear; an opening marker with no
// closing one is dropped and the rest stays plain; a lone "»" and a "«" inside a highlighted
// run are ordinary characters. Markers are compared as whole characters; empty pieces are
// left out.
QList<SnippetRun> attributed(const QString &snippet);

// The snippet from the line that holds the first match on: the lines before it are left out
// and an ellipsis stands for them, so a view that shows two lines shows the match. A snippet
// whose first line matches, or that has no match, is returned as it is.
QString fromMatchLine(const QString &snippet);

// Qt styled text for a Text item: every piece HTML-escaped, highlighted pieces bold in
// `highlight`. The only markup is what this function writes.
QString styledText(const QList<SnippetRun> &runs, const QColor &highlight);

} // namespace SnippetText
} // namespace quorvane::ui
