/*
 * Builds names for written files out of free text, and checks that a relative path stays inside
 * its root. A title is cleaned first, then cut to the bytes left beside the extension; if nothing
 * remains, the fallback goes the same road, and a fixed word stands in last.
 */
#include "QuorvaneApp/services/FileNames.h"

#include "LibraryKit/LibraryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace quorvane::FileNames {

namespace {

bool blank(const QString &text) {
  for (const QChar c : text)
    if (!c.isSpace())
      return false;
  return true;
}

QString clean(const QString &text, bool keepColon) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('/') || (!keepColon && c == QLatin1Char(':')))
      out.append(QLatin1Char('-'));
    else if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
             c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
      continue;
    else
      out.append(c);
  }
  // Dots and spaces are skipped together, since trimming alone would stop at the first dot: " .
  // .a" becomes "a".
  qsizetype start = 0;
  while (start < out.size() && (out[start] == QLatin1Char('.') || out[start].isSpace()))
    ++start;
  return out.mid(start).trimmed();
}

// The longest prefix of whole user-perceived characters that fits in `bytes` UTF-8 bytes.
QString cutToBytes(const QString &text, qsizetype bytes) {
  if (text.toUtf8().size() <= bytes)
    return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype keep = 0;
  for (qsizetype pos = finder.toNextBoundary(); pos > 0; pos = finder.toNextBoundary()) {
    if (text.left(pos).toUtf8().size() > bytes)
      break;
    keep = pos;
  }
  // The cut may fall right after a space, so the end is trimmed again.
  return text.left(keep).trimmed();
}

} // namespace

QString fromTitle(const std::optional<QString> &title, const QString &fallback,
                  const QString &extension, bool keepColon) {
  const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
  // With "png" the suffix takes 4 bytes, so room is 255 - 1 - 4 = 250 and the whole name at most
  // 254.
  const qsizetype room = maxNameBytes - 1 - suffix.toUtf8().size();
  QString base;
  if (title && !blank(*title))
    base = cutToBytes(clean(*title, keepColon), room);
  if (base.isEmpty())
    base = cutToBytes(clean(fallback, keepColon), room);
  if (base.isEmpty())
    base = QStringLiteral("Untitled");
  return base + suffix;
}

std::optional<QString> resolveInside(const QString &root, const QString &relative) {
  return LibraryStore(root).resolveInside(relative);
}

} // namespace quorvane::FileNames
