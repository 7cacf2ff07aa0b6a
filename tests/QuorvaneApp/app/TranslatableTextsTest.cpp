#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Properties whose text a user reads or a screen reader speaks.
const QRegularExpression &shownProperty() {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:^|[{;])\s*(?:(?:readonly\s+)?property\s+string\s+)?)"
                     R"((text|title|placeholderText|Accessible\.name|Accessible\.description|)"
                     R"(ToolTip\.text|label|help|body|headline|message|header|description|)"
                     R"(eyebrow|subtitle)\s*:\s*)"));
  return pattern;
}

bool hasLetter(const QString &literal) {
  // Escapes such as \u2026 are not words.
  QString text = literal;
  text.remove(QRegularExpression(QStringLiteral(R"(\\u[0-9A-Fa-f]{4}|\\.)")));
  return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// The string literals of a property's expression that reach the screen untranslated: not in
// qsTr(), not a key handed to a function or an index, not compared with.
QStringList untranslated(const QString &expression) {
  QStringList found;
  static const QRegularExpression callBefore(QStringLiteral(R"([A-Za-z_][\w.]*\s*$)"));
  // Whether each open parenthesis is a call's (its arguments are keys or already translated)
  // or only groups.
  QList<bool> calls;
  static const QRegularExpression compareBefore(QStringLiteral(R"((===|!==|==|!=)\s*$)"));
  static const QRegularExpression compareAfter(QStringLiteral(R"(^\s*(===|!==|==|!=))"));
  int depth = 0;
  for (qsizetype i = 0; i < expression.size(); ++i) {
    const QChar c = expression.at(i);
    if (c == QLatin1Char('/') && expression.mid(i, 2) == QStringLiteral("//"))
      break;
    // The expression ends with its statement, or with its member of a JavaScript object.
    if (c == QLatin1Char(';') || c == QLatin1Char('}') || (c == QLatin1Char(',') && depth == 0))
      break;
    if (c == QLatin1Char('(')) {
      ++depth;
      calls.append(callBefore.match(expression.left(i)).hasMatch());
    } else if (c == QLatin1Char(')') && depth > 0) {
      --depth;
      calls.removeLast();
    }
    if (c != QLatin1Char('"') && c != QLatin1Char('\'') && c != QLatin1Char('`'))
      continue;
    qsizetype end = i + 1;
    while (end < expression.size() && expression.at(end) != c)
      end += expression.at(end) == QLatin1Char('\\') ? 2 : 1;
    const QString literal = expression.mid(i + 1, end - i - 1);
    const QString before = expression.left(i);
    const QString after = expression.mid(end + 1);
    i = end;
    if (!hasLetter(literal))
      continue;
    if (calls.contains(true) || before.trimmed().endsWith(QLatin1Char('[')) ||
        compareBefore.match(before).hasMatch() || compareAfter.match(after).hasMatch())
      continue;
    found.append(literal);
  }
  return found;
}

// Every property line of a QML text with the lines that continue its expression ("? …", ": …").
QStringList findings(const QString &file, const QString &source) {
  QStringList out;
  const QStringList lines = source.split(QLatin1Char('\n'));
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString &line = lines.at(n);
    // A text that is never shown (a measuring string) says so.
    if (line.contains(QStringLiteral("// untranslated:")))
      continue;
    auto matches = shownProperty().globalMatch(line);
    while (matches.hasNext()) {
      const auto match = matches.next();
      QString expression = line.mid(match.capturedEnd());
      for (qsizetype next = n + 1; next < lines.size(); ++next) {
        const QString continued = lines.at(next).trimmed();
        if (!continued.startsWith(QLatin1Char('?')) && !continued.startsWith(QLatin1Char(':')) &&
            !continued.startsWith(QLatin1Char('+')))
          break;
        expression += QLatin1Char(' ') + continued;
      }
      for (const QString &literal : untranslated(expression))
        out.append(file + QLatin1Char(':') + QString::number(n + 1) + QStringLiteral(": \"") +
                   literal + QLatin1Char('"'));
    }
  }
  return out;
}

TEST(TranslatableTexts, TheCheckFindsUntranslatedTexts) {
  struct Case {
    const char *qml;
    int expected;
  };
  const Case cases[] = {
      {"text: \"Delete\"", 1},
      {"Button { text: qsTr(\"Delete\"); ToolTip.text: \"Remove it\" }", 1},
      {"Accessible.name: \"Card, \" + title", 1},
      {"placeholderText: busy\n    ? \"Rebuilding\\u2026\" : qsTr(\"Search\")", 1},
      {"property string title: \"Untitled\"", 1},
      {"text: qsTr(\"Delete %1\").arg(name)", 0},
      {"text: Symbols.glyph(\"chevron.left\") + \" \" + qsTr(\"Stacks\")", 0},
      {"text: kind === \"video\" ? qsTr(\"Video\") : qsTr(\"Image\")", 0},
      {"text: model[\"title\"]", 0},
      {"help: CommandKeys.withKey(qsTr(\"Record\"), \"record\")", 0},
      {"text: (done ? \"Done\" : qsTr(\"Open\"))", 1},
      {"text: \"\\u2014\"", 0},
      {"objectName: \"deleteButton\"", 0},
      {"model: [{ title: \"General\", symbol: \"gearshape\" }]", 1},
      {"text: \"X\\nX\" // untranslated: measures two lines", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(findings(QStringLiteral("case.qml"), QString::fromUtf8(c.qml)).size(), c.expected)
        << c.qml;
}

// Every QML file's shown texts go through qsTr, so a translation reaches all of them.
TEST(TranslatableTexts, EveryShownQmlTextIsTranslatable) {
  QStringList all;
  int files = 0;
  QDirIterator it(QStringLiteral(QUORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.qml")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    all += findings(path.mid(sizeof(QUORVANE_SOURCE_DIR)), QString::fromUtf8(file.readAll()));
  }
  EXPECT_GT(files, 50);
  EXPECT_TRUE(all.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
}

// The messages of the libraries that reach the user (store, files, search index, text
// recognition, screen and sound, recording, the AI provider), the command line's help and the
// fixed categories' names are in the template the translators start from, under the context the
// code looks them up in.
TEST(TranslatableTexts, TheTemplateHoldsTheMessagesOfTheLibraries) {
  QFile file(QStringLiteral(QUORVANE_TRANSLATION_TEMPLATE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  QSet<QString> messages;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement())
      continue;
    if (xml.name() == QLatin1String("name"))
      context = xml.readElementText();
    else if (xml.name() == QLatin1String("source"))
      messages.insert(context + QLatin1Char('|') + xml.readElementText());
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  const char *expected[] = {
      "StoreError|The library store could not be opened",
      "StoreError|The library store failed",
      "StoreError|another program is using the library",
      "StoreError|the disk is full",
      "StoreError|%1. The database said: %2",
      "OrganizationRepository|a project named “%1” already exists",
      "PersistenceStack|%1 is not a library",
      "X11Windows|the X11 display %1 cannot be reached",
      "X11Windows|the window manager does not list its windows",
      "AudioSource|no sound server is running",
      "AudioSource|the default output \"%1\" has no monitor source",
      "RecorderError|the screen stopped delivering frames",
      "RecorderError|system audio stopped (%1)",
      "RecorderError|no H.264 encoder (libx264)",
      "RecorderError|a file named \"%1\" already exists",
      "AnthropicProvider|the API address must use HTTPS (%1)",
      "AnthropicProvider|The reply isn't valid JSON: %1",
      "AnthropicProvider|the reply is too large",
      "CommandLine|Show these options and exit.",
      "CommandLine|Unexpected argument '%1'.\n%2",
      "SystemCategories|AI conversation",
      "SystemCategories|Product research",
      "FileSystemError|Couldn't create the folder %1: %2.",
      "FileSystemError|Couldn't write %1: %2.",
      "FileSystemError|The copy differs from the original",
      "ImportReason|The file never finished being written.",
      "ImportReason|The file could not be put into the library (%1).",
      "SearchIndexError|Search index error: %1",
      "OCRError|The image couldn't be read for text recognition.",
      "RecognitionError|Text recognition failed.",
  };
  for (const char *message : expected)
    EXPECT_TRUE(messages.contains(QString::fromUtf8(message))) << message;
}

} // namespace
