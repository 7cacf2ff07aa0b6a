#include "OCREngine.h"

#include "OCRError.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

// Which Tesseract language data a recognition language is read with.
namespace quorvane::OCREngine {

namespace {

const QHash<QString, QString> &languageTable() {
  static const QHash<QString, QString> table{
      {QStringLiteral("en"), QStringLiteral("eng")},
      {QStringLiteral("de"), QStringLiteral("deu")},
      {QStringLiteral("fr"), QStringLiteral("fra")},
      {QStringLiteral("es"), QStringLiteral("spa")},
      {QStringLiteral("it"), QStringLiteral("ita")},
      {QStringLiteral("pt"), QStringLiteral("por")},
      {QStringLiteral("nl"), QStringLiteral("nld")},
      {QStringLiteral("sv"), QStringLiteral("swe")},
      {QStringLiteral("da"), QStringLiteral("dan")},
      {QStringLiteral("nb"), QStringLiteral("nor")},
      {QStringLiteral("no"), QStringLiteral("nor")},
      {QStringLiteral("fi"), QStringLiteral("fin")},
      {QStringLiteral("pl"), QStringLiteral("pol")},
      {QStringLiteral("cs"), QStringLiteral("ces")},
      {QStringLiteral("tr"), QStringLiteral("tur")},
      {QStringLiteral("ru"), QStringLiteral("rus")},
      {QStringLiteral("uk"), QStringLiteral("ukr")},
      {QStringLiteral("ja"), QStringLiteral("jpn")},
      {QStringLiteral("ko"), QStringLiteral("kor")},
      {QStringLiteral("zh-hans"), QStringLiteral("chi_sim")},
      {QStringLiteral("zh-cn"), QStringLiteral("chi_sim")},
      {QStringLiteral("zh-hant"), QStringLiteral("chi_tra")},
      {QStringLiteral("zh-tw"), QStringLiteral("chi_tra")},
  };
  return table;
}

QString tessdataFolder() {
  const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
  if (!prefix.isEmpty())
    return QString::fromLocal8Bit(prefix);
  return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

} // namespace

QString tesseractLanguages(const QStringList &languages) {
  if (languages.isEmpty())
    return QStringLiteral("eng");
  QStringList codes;
  for (const QString &identifier : languages) {
    const QString lower =
        identifier.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    QString code = languageTable().value(lower);
    if (code.isEmpty())
      code = languageTable().value(lower.section(QLatin1Char('-'), 0, 0));
    // Tesseract's own names ("eng", "chi_sim") pass as they are; nothing that could name a
    // path outside the data folder does.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (code.isEmpty() && plainName.match(identifier).hasMatch() &&
        QFileInfo::exists(tessdataFolder() + QLatin1Char('/') + identifier +
                          QStringLiteral(".traineddata")))
      code = identifier;
    if (code.isEmpty() || !QFileInfo::exists(tessdataFolder() + QLatin1Char('/') + code +
                                             QStringLiteral(".traineddata")))
      throw RecognitionError::unsupportedLanguage(identifier);
    if (!codes.contains(code))
      codes.append(code);
  }
  return codes.join(QLatin1Char('+'));
}

} // namespace quorvane::OCREngine
