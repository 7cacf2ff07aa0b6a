#include "AIKit/TextUnits.h"

#include <QTextBoundaryFinder>

namespace quorvane::TextUnits {

namespace {

template <typename F> void forEachCharacter(const QString &text, F &&visit) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end <= start)
      end = text.size();
    if (!visit(start, end))
      return;
    start = end;
  }
}

// Invisible characters that change how text reads or where it breaks without showing.
bool isInvisibleFormat(char32_t c) {
  switch (c) {
  case 0x00AD: // soft hyphen
  case 0x180E: // Mongolian vowel separator
  case 0x200B: // zero-width space
  case 0x200C: // zero-width non-joiner
  case 0x200D: // zero-width joiner
  case 0x200E: // left-to-right mark
  case 0x200F: // right-to-left mark
  case 0x2060: // word joiner
  case 0xFEFF: // byte-order mark
    return true;
  default:
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c >= 0xFFF9 && c <= 0xFFFB);
  }
}

} // namespace

QString cleanLine(const QString &text) {
  QString out;
  out.reserve(text.size());
  bool pendingSpace = false;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar unit = text.at(i);
    char32_t c = unit.unicode();
    if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(unit, text.at(i + 1));
      ++i;
    } else if (unit.isSurrogate()) {
      continue; // half of a pair: not a character
    }
    if (QChar::isSpace(c)) { // line breaks and tabs included
      pendingSpace = !out.isEmpty();
      continue;
    }
    if (QChar::category(c) == QChar::Other_Control || isInvisibleFormat(c))
      continue;
    if (pendingSpace) {
      out += QLatin1Char(' ');
      pendingSpace = false;
    }
    if (QChar::requiresSurrogates(c)) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    } else {
      out += QChar(c);
    }
  }
  return out;
}

qsizetype characterCount(const QString &text) {
  qsizetype count = 0;
  forEachCharacter(text, [&](qsizetype, qsizetype) {
    ++count;
    return true;
  });
  return count;
}

QString leftCharacters(const QString &text, qsizetype count) {
  qsizetype taken = 0, cut = 0;
  forEachCharacter(text, [&](qsizetype, qsizetype end) {
    if (taken == count)
      return false;
    ++taken;
    cut = end;
    return true;
  });
  return text.left(cut);
}

QStringList words(const QString &text, qsizetype minimumLength) {
  QStringList out;
  QString word;
  qsizetype length = 0;
  const auto flush = [&] {
    if (length >= minimumLength && length > 0)
      out.append(word);
    word.clear();
    length = 0;
  };
  forEachCharacter(text, [&](qsizetype start, qsizetype end) {
    const QStringView character = QStringView(text).mid(start, end - start);
    const char32_t first = character.toUcs4().value(0);
    if (QChar::isLetter(first) || QChar::isNumber(first)) {
      word += character;
      ++length;
    } else {
      flush();
    }
    return true;
  });
  flush();
  return out;
}

} // namespace quorvane::TextUnits
