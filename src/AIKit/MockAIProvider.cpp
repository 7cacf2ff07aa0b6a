#include "AIKit/MockAIProvider.h"

#include "AIKit/TextUnits.h"

#include <QSet>

#include <algorithm>

namespace quorvane {

namespace {

bool isHorizontalSpace(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString &line) {
  qsizetype start = 0, end = line.size();
  while (start < end && isHorizontalSpace(line.at(start)))
    ++start;
  while (end > start && isHorizontalSpace(line.at(end - 1)))
    --end;
  return line.mid(start, end - start);
}

} // namespace

CatalogResult MockAIProvider::derive(const CatalogInput &input) {
  CatalogResult result;

  QString line = QStringLiteral("Untitled screenshot");
  for (const QString &piece : input.ocrText.split(u'\n', Qt::SkipEmptyParts)) {
    const QString trimmed = trimHorizontal(piece);
    if (TextUnits::characterCount(trimmed) > 3) {
      line = trimmed;
      break;
    }
  }
  result.title = TextUnits::leftCharacters(line, 60);

  result.summary = QStringLiteral("Screenshot");
  // An empty name says no more than a missing one, and would leave two spaces in the text.
  if (input.sourceApp && !input.sourceApp->trimmed().isEmpty())
    result.summary += QStringLiteral(" from ") + *input.sourceApp;
  result.summary += QStringLiteral(" containing ") +
                    QString::number(TextUnits::characterCount(input.ocrText)) +
                    QStringLiteral(" characters of text.");

  result.category =
      input.categoryNames.isEmpty() ? QStringLiteral("Document") : input.categoryNames.first();

  const QStringList words = TextUnits::words(input.ocrText.toLower(), 5).mid(0, 20);
  QList<std::u32string> unique;
  QSet<QString> seen;
  for (const QString &word : words) {
    if (seen.contains(word))
      continue;
    seen.insert(word);
    const QList<uint> codePoints = word.toUcs4();
    unique.append(std::u32string(codePoints.begin(), codePoints.end()));
  }
  std::sort(unique.begin(), unique.end()); // code-point order
  for (qsizetype i = 0; i < std::min<qsizetype>(3, unique.size()); ++i)
    result.tags.append(QString::fromUcs4(unique[i].data(), qsizetype(unique[i].size())));
  return result;
}

QFuture<CatalogResult> MockAIProvider::catalog(const CatalogInput &input) const {
  return QtFuture::makeReadyFuture(derive(input));
}

} // namespace quorvane
