#pragma once

#include <QString>
#include <QStringList>

namespace quorvane::TextUnits {

// Characters here are user-perceived characters (grapheme clusters).
qsizetype characterCount(const QString &text);
QString leftCharacters(const QString &text, qsizetype count);

// Outside text made fit to store and show on one line: control characters (NUL included),
// zero-width characters, byte-order marks, direction overrides and unpaired surrogates are
// removed; line breaks, tabs and other white space become single spaces; both ends are trimmed.
QString cleanLine(const QString &text);

// Maximal runs of characters whose first code point is a letter or a number, of at least
// minimumLength characters, in text order.
QStringList words(const QString &text, qsizetype minimumLength);

} // namespace quorvane::TextUnits
