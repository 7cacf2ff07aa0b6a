/*
 * Checks how a title becomes a file name and how a stored relative path is resolved under a root,
 * the latter against real folders and a symbolic link in a temporary home.
 */
#include "QuorvaneApp/services/FileNames.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(FileNamesTest, TitlesBecomeSafeNames) {
  struct Case {
    std::optional<QString> title;
    // Affects the colon alone: "a/b:c" loses its slash either way.
    bool keepColon;
    QString expected;
  };
  // Control characters are dropped, not replaced, and a title with nothing left, such as "...",
  // takes the fallback.
  const Case cases[] = {
      {QStringLiteral("a/b:c"), false, QStringLiteral("a-b-c.md")},
      {QStringLiteral("a/b:c"), true, QStringLiteral("a-b:c.md")},
      {std::nullopt, false, QStringLiteral("Fallback.md")},
      {QStringLiteral(""), false, QStringLiteral("Fallback.md")},
      {QStringLiteral(" \t "), false, QStringLiteral("Fallback.md")},
      {QStringLiteral("..hidden"), false, QStringLiteral("hidden.md")},
      {QStringLiteral("line\nbreak\x01"), false, QStringLiteral("linebreak.md")},
      {QStringLiteral("..."), false, QStringLiteral("Fallback.md")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FileNames::fromTitle(c.title, QStringLiteral("Fallback"), QStringLiteral("md"),
                                   c.keepColon),
              c.expected)
        << c.title.value_or("<none>").toStdString();
}

TEST(FileNamesTest, LongTitlesStayUnderTheLimitWithoutSplittingCharacters) {
  // Each é takes two bytes in UTF-8, so 300 make 600; with ".png" at most 125 fit in 254.
  const QString title = QString(300, QChar(0x00E9)) + QStringLiteral("\U0001F600");
  const QString name = FileNames::fromTitle(title, "x", "png");
  EXPECT_LE(name.toUtf8().size(), 254);
  EXPECT_TRUE(name.endsWith(".png"));
  EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
  // The emoji is two UTF-16 units, too wide for one QChar, so spaces are swapped for it.
  const QString emoji = QString(200, QChar(' ')).replace(' ', QStringLiteral("\U0001F600"));
  const QString cut = FileNames::fromTitle(emoji, "x", "md");
  EXPECT_LE(cut.toUtf8().size(), 254);
  // Bytes cut inside a four-byte emoji would decode to this character.
  EXPECT_FALSE(cut.contains(QChar(QChar::ReplacementCharacter)));
}

TEST(FileNamesTest, PathsStayInsideTheRoot) {
  test::TempHome temp;
  const QString root = temp.path("root");
  QDir().mkpath(root + "/Originals");
  QDir().mkpath(temp.path("outside"));
  QFile::link(temp.path("outside"), root + "/Originals/link");
  // The file does not exist: resolving must not require it.
  EXPECT_EQ(FileNames::resolveInside(root, "Originals/a.png"), root + "/Originals/a.png");
  // The last path has no "..": only following the link shows that it leaves the root.
  for (const char *bad : {"", "/etc/passwd", "../x", "Originals/../../x", "Originals/link/x.png"})
    EXPECT_FALSE(FileNames::resolveInside(root, QString::fromLatin1(bad)).has_value()) << bad;
}

} // namespace
