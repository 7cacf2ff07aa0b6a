#include "QuorvaneCore/DateTimeText.h"

#include <QList>

#include <algorithm>

namespace quorvane {
namespace {

// One piece of a QLocale date or time format: a field ("MMMM", "d") or literal text.
struct Piece {
  bool field = false;
  QString text;
};

bool isFieldLetter(QChar c) {
  return c.unicode() < 128 && c.isLetter();
}

QList<Piece> split(const QString &format) {
  QList<Piece> pieces;
  auto literal = [&pieces](QChar c) {
    if (pieces.isEmpty() || pieces.last().field)
      pieces.append({false, QString()});
    pieces.last().text.append(c);
  };
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format.at(i);
    if (c == QLatin1Char('\'')) {
      // Quoted text; '' inside or outside quotes is one quote mark.
      if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
        literal(c);
        i += 2;
        continue;
      }
      for (++i; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('\'')) {
          if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
            literal(QLatin1Char('\''));
            ++i;
            continue;
          }
          break;
        }
        literal(format.at(i));
      }
      ++i;
    } else if (isFieldLetter(c)) {
      qsizetype end = i;
      while (end < format.size() && format.at(end) == c)
        ++end;
      pieces.append({true, format.mid(i, end - i)});
      i = end;
    } else {
      literal(c);
      ++i;
    }
  }
  return pieces;
}

QString join(const QList<Piece> &pieces) {
  QString format;
  for (const Piece &piece : pieces) {
    if (piece.field) {
      format += piece.text;
      continue;
    }
    QString text = piece.text;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    format += QLatin1Char('\'') + text + QLatin1Char('\'');
  }
  return format;
}

bool isSeparator(QChar c) {
  return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C) || c == QChar(0x3001) ||
         c == QChar(0xFF0C);
}

// Removes the field at index and the separator that tied it to its neighbour; letters of the
// language around it (a "日" before the weekday) stay.
void removeField(QList<Piece> &pieces, qsizetype index, bool timeField) {
  pieces.removeAt(index);
  auto trimEnd = [](QString &text, auto accept) {
    while (!text.isEmpty() && accept(text.back()))
      text.chop(1);
  };
  auto trimStart = [](QString &text, auto accept) {
    while (!text.isEmpty() && accept(text.front()))
      text.remove(0, 1);
  };
  // Seconds hang off the minutes by ":" or "."; a weekday off the date by "," or a space.
  auto separator = [timeField](QChar c) {
    return isSeparator(c) || (timeField && (c == QLatin1Char(':') || c == QLatin1Char('.')));
  };
  const bool before = index > 0 && !pieces.at(index - 1).field;
  const bool after = index < pieces.size() && !pieces.at(index).field;
  if (before && (index - 1 > 0 || !after)) {
    QString &text = pieces[index - 1].text;
    const qsizetype length = text.size();
    trimEnd(text, separator);
    // A unit after the seconds ("秒") goes with them when nothing tied them to the minutes.
    if (timeField && text.size() == length && after)
      trimStart(pieces[index].text, [](QChar c) { return !c.isSpace(); });
  } else if (after) {
    trimStart(pieces[index].text, separator);
  }
  pieces.erase(
      std::remove_if(pieces.begin(), pieces.end(),
                     [](const Piece &piece) { return !piece.field && piece.text.isEmpty(); }),
      pieces.end());
}

QString dateFormat(const QLocale &locale, MonthStyle month) {
  QList<Piece> pieces = split(locale.dateFormat(QLocale::LongFormat));
  // Removing a field can take its separator along: the index is kept within the list.
  for (qsizetype i = pieces.size() - 1; i >= 0; i = std::min(i, pieces.size()) - 1) {
    Piece &piece = pieces[i];
    if (!piece.field)
      continue;
    if (piece.text.front() == QLatin1Char('d') && piece.text.size() >= 3)
      removeField(pieces, i, false);
    else if (month == MonthStyle::abbreviated && piece.text == QStringLiteral("MMMM"))
      piece.text = QStringLiteral("MMM");
  }
  return join(pieces);
}

QString timeFormat(const QLocale &locale) {
  QList<Piece> pieces = split(locale.timeFormat(QLocale::ShortFormat));
  for (qsizetype i = pieces.size() - 1; i >= 0; i = std::min(i, pieces.size()) - 1) {
    const QChar letter = pieces.at(i).field ? pieces.at(i).text.front() : QChar();
    if (letter == QLatin1Char('s') || letter == QLatin1Char('z') || letter == QLatin1Char('t'))
      removeField(pieces, i, true);
  }
  return join(pieces);
}

// How the locale's long style joins a date and its time; languages that join them with a word
// use it, the ones written without spaces a space, the others their comma.
QString joiner(const QLocale &locale) {
  switch (locale.language()) {
  case QLocale::English:
    return QStringLiteral(" at ");
  case QLocale::German:
    return QStringLiteral(" um ");
  case QLocale::French:
    return QStringLiteral(" \u00E0 ");
  case QLocale::Dutch:
    return QStringLiteral(" om ");
  case QLocale::Japanese:
  case QLocale::Chinese:
  case QLocale::Korean:
    return QStringLiteral(" ");
  case QLocale::Arabic:
  case QLocale::Persian:
  case QLocale::Urdu:
    return QStringLiteral("\u060C ");
  default:
    return QStringLiteral(", ");
  }
}

} // namespace

QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month,
                     const QTimeZone &zone) {
  const QDateTime local = moment.toTimeZone(zone);
  return locale.toString(local.date(), dateFormat(locale, month)).trimmed() + joiner(locale) +
         locale.toString(local.time(), timeFormat(locale)).trimmed();
}

QString dateTimeText(const QDateTime &moment, const QLocale &locale, MonthStyle month) {
  return dateTimeText(moment, locale, month, QTimeZone::systemTimeZone());
}

} // namespace quorvane
