/*
 * Feeds small texts to the key file reader, through a file on disk or straight from memory, and
 * compares the values that come back. The first test goes through both syntaxes, the second
 * through translated names, the last through booleans and content that is no configuration. An
 * absent or unusable value is expected as nullopt, while a file that cannot be taken at all makes
 * loading itself fail.
 */
#include "Platform/KeyFile.h"

#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class KeyFileTest : public test::QuorvaneTest {
protected:
  // Each call overwrites the same file, so a result has to be loaded before the next write. The
  // file is closed when the method returns, which puts the content on disk before the caller loads
  // it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  QString write(const QByteArray &content) {
    const QString path = temp.path("file.conf");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    return path;
  }
};

} // namespace

// What the desktop's files hold is found in each syntax, around the lines GLib alone would
// refuse the whole file for.
TEST_F(KeyFileTest, ReadsValuesAroundWhatGLibRefuses) {
  using Syntax = KeyFile::Syntax;
  struct Case {
    const char *name;
    Syntax syntax;
    QByteArray text;
    QString group, key;
    std::optional<QString> expected;
  };
  const QString noGroup = KeyFile::noGroup;
  const Case cases[] = {
      {"escapes", Syntax::desktopEntry, "[G]\nk=\\sTwo\\nLines\\t\\\\\n", "G", "k",
       QStringLiteral(" Two\nLines\t\\")},
      {"last of repeated keys", Syntax::desktopEntry, "[G]\nk=1\n[H]\nk=2\n[G]\nk=3\n", "G", "k",
       QStringLiteral("3")},
      {"comment and blank lines", Syntax::desktopEntry, "# about\n\n[G]\n# k=no\nk = yes\n", "G",
       "k", QStringLiteral("yes")},
      {"a translation is not the value", Syntax::desktopEntry, "[G]\nk[de]=ja\n", "G", "k",
       std::nullopt},
      {"stray line", Syntax::desktopEntry, "[G]\nno equals here\nk=v\n", "G", "k",
       QStringLiteral("v")},
      {"keys of a refused group are not taken", Syntax::desktopEntry,
       "[G]\nk=v\n[Bad]Group]\nk=w\n", "G", "k", QStringLiteral("v")},
      {"keys before any group", Syntax::desktopEntry, "screenshot_dir=file:///x\n[G]\nk=v\n",
       noGroup, "screenshot_dir", QStringLiteral("file:///x")},
      {"crlf", Syntax::desktopEntry, "[G]\r\nk=v\r\n", "G", "k", QStringLiteral("v")},
      {"not UTF-8", Syntax::desktopEntry, "[G]\nk=\xff\xfe\n", "G", "k", std::nullopt},
      // KConfig: flags on keys and groups, nested groups, "\x" escapes; "$" never expanded.
      {"key flag", Syntax::kconfig, "[ImageSave]\nimageSaveLocation[$e]=$HOME/Shots\n", "ImageSave",
       "imageSaveLocation", QStringLiteral("$HOME/Shots")},
      {"translated key with a flag", Syntax::kconfig, "[G]\nName[de][$i]=Bild\nName=Picture\n", "G",
       "Name", QStringLiteral("Picture")},
      {"group flag", Syntax::kconfig, "[Save][$i]\ndefaultSaveLocation=/x\n", "Save",
       "defaultSaveLocation", QStringLiteral("/x")},
      {"nested group beside", Syntax::kconfig,
       "[MainWindow][Toolbar mainToolBar]\nToolButtonStyle=IconOnly\n[Save]\nk=/x\n", "Save", "k",
       QStringLiteral("/x")},
      {"nested group", Syntax::kconfig, "[MainWindow][Toolbar mainToolBar]\nk=IconOnly\n",
       "MainWindow/Toolbar mainToolBar", "k", QStringLiteral("IconOnly")},
      {"version group", Syntax::kconfig, "[$Version]\nupdate_info=a.upd:1\n[G]\nk=v\n", "G", "k",
       QStringLiteral("v")},
      {"kconfig escapes", Syntax::kconfig, "[G]\nk=\\s~/A\\x42C \n", "G", "k",
       QStringLiteral(" ~/ABC")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Loading has to succeed in each row, even where a line or value is refused: the "not UTF-8"
    // row loads and only its key reads as nullopt.
    const std::optional<KeyFile> file = KeyFile::load(write(c.text), c.syntax);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->string(c.group, c.key), c.expected);
  }
}

// A name in the asked language: the most specific translation there is, else the plain name.
TEST_F(KeyFileTest, TranslationsFollowTheLocaleWithItsModifier) {
  const KeyFile file = KeyFile::fromData("[Desktop Entry]\nName=Files\nName[sr]=Датотеке\n"
                                         "Name[sr@latin]=Datoteke\nName[de_AT]=Dateien (AT)\n"
                                         "Name[de]=Dateien\n");
  // "sr_RS@latin" has no entry of its own: the country is dropped but the modifier kept, which
  // finds Name[sr@latin]. "de_DE.UTF-8" loses its encoding, then its country, and ends at
  // Name[de]; "fr_FR" matches nothing and gets the plain Name.
  const struct {
    const char *locale, *expected;
  } cases[] = {
      {"sr_RS@latin", "Datoteke"}, {"sr_RS", "Датотеке"},      {"sr", "Датотеке"},
      {"de_AT", "Dateien (AT)"},   {"de_DE.UTF-8", "Dateien"}, {"fr_FR", "Files"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(file.localeString("Desktop Entry", "Name", QString::fromLatin1(c.locale)),
              QString::fromUtf8(c.expected))
        << c.locale;
}

TEST_F(KeyFileTest, BooleansAndFilesThatAreNotConfiguration) {
  // "c = 1 " counts as true, with the blanks around the value ignored, while "yes" is no boolean
  // and reads as nullopt, the same as a missing key.
  const KeyFile file = KeyFile::fromData("[G]\na=true\nb=false\nc = 1 \nd=yes\n");
  EXPECT_EQ(file.boolean("G", "a"), true);
  EXPECT_EQ(file.boolean("G", "b"), false);
  EXPECT_EQ(file.boolean("G", "c"), true);
  EXPECT_EQ(file.boolean("G", "d"), std::nullopt);
  EXPECT_EQ(file.boolean("G", "missing"), std::nullopt);

  EXPECT_FALSE(KeyFile::load(temp.path("missing.conf")));
  EXPECT_FALSE(KeyFile::load(temp.home())); // a folder
  // Well-formed text with a value of 2 << 20 = 2,097,152 bytes, so its size is the reason for the
  // refusal.
  EXPECT_FALSE(KeyFile::load(write("[G]\nk=" + QByteArray(2 << 20, 'x') + "\n")));
  // The length is given because the text holds zero bytes, at which QByteArray would otherwise
  // stop. Such content still loads, but as a file without groups.
  const std::optional<KeyFile> binary =
      KeyFile::load(write(QByteArray("\x89PNG\r\n\x1a\n\0\0", 11)));
  ASSERT_TRUE(binary);
  EXPECT_FALSE(binary->hasGroup("G"));
}
