/*
 * Checks how desktop entries are found for a window, how their names are read, and that no
 * frontmost app is reported without a display. For matching, files are written to two folders
 * before a DesktopEntryIndex is built over them, and find is then asked with a window's instance
 * and class. For names, parse reads a single file directly, with the locale given.
 */
#include "Platform/FrontmostApp.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class DesktopEntryIndexTest : public test::QuorvaneTest {
protected:
  // The text is flushed when the file object is destroyed on return, so callers can read the
  // returned path at once.
  QString write(const QString &dir, const QString &file, const QByteArray &content) {
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(file));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  }
};

} // namespace

TEST_F(DesktopEntryIndexTest, MatchesByStartupClassThenByFileName) {
  const QString user = temp.path("user/applications");
  const QString system = temp.path("system/applications");
  write(system, "org.gnome.Nautilus.desktop",
        "[Desktop Entry]\nType=Application\nName=Files\nExec=nautilus\n");
  // The action group has a Name of its own, which must not replace the entry's.
  write(system, "firefox-esr.desktop",
        "[Desktop Entry]\nName=Firefox ESR\nStartupWMClass=Firefox-esr\n"
        "[Desktop Action new]\nName=New Window\n");
  write(system, "gimp.desktop", "[Desktop Entry]\nName=GNU Image Manipulation Program\n");
  // A user's own file overrides the system one of the same id.
  write(user, "gimp.desktop", "[Desktop Entry]\nName=My GIMP\n");
  // Neither of these two may be found: one is marked hidden, and the other has its Name outside
  // any group.
  write(system, "removed.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");
  write(system, "broken.desktop", "no group here\nName=Broken\n");

  // The user's folder is listed first, which is the order in which its gimp.desktop is expected to
  // win.
  DesktopEntryIndex index({user, system});
  struct Case {
    const char *instance, *wmClass, *id, *name;
  };
  // Navigator matches no file, so the first row depends on StartupWMClass. The third finds
  // org.gnome.Nautilus although neither of its strings is the full id.
  const Case cases[] = {
      {"Navigator", "Firefox-esr", "firefox-esr", "Firefox ESR"},
      {"org.gnome.Nautilus", "Org.gnome.Nautilus", "org.gnome.Nautilus", "Files"},
      {"nautilus", "Nautilus", "org.gnome.Nautilus", "Files"},
      {"gimp", "Gimp", "gimp", "My GIMP"},
  };
  for (const Case &c : cases) {
    const auto entry = index.find(c.instance, c.wmClass);
    ASSERT_TRUE(entry) << c.wmClass;
    EXPECT_EQ(entry->id, c.id);
    EXPECT_EQ(entry->name, c.name);
  }
  EXPECT_FALSE(index.find("removed", "Removed"));
  EXPECT_FALSE(index.find("broken", "Broken"));
  EXPECT_FALSE(index.find("unknown", "Unknown"));
}

// Names as the desktop shows them: escapes applied, the translation for the language with its
// modifier, a stray line costing nothing.
TEST_F(DesktopEntryIndexTest, NamesAreReadAsTheDesktopReadsThem) {
  const QString dir = temp.path("applications");
  // In the first row the file holds \s, \n and a doubled backslash, which become a space, a line
  // break and one backslash. For sr_RS@latin the name under sr@latin is preferred to the one under
  // sr, while sr_RS takes sr. A locale without a translation, such as fr_FR, gets the plain Name.
  const struct {
    const char *file;
    QByteArray text;
    const char *locale;
    const char *name;
  } cases[] = {
      {"editor.desktop", "[Desktop Entry]\nName=Text\\sEditor\\n2\\\\3\n", "", "Text Editor\n2\\3"},
      {"files.desktop",
       "[Desktop Entry]\nName=Files\nName[sr]=\xD0\x94\xD0\xB0\nName[sr@latin]=Datoteke\n",
       "sr_RS@latin", "Datoteke"},
      {"files.desktop",
       "[Desktop Entry]\nName=Files\nName[sr]=\xD0\x94\xD0\xB0\nName[sr@latin]=Datoteke\n", "sr_RS",
       "\xD0\x94\xD0\xB0"},
      {"viewer.desktop", "[Desktop Entry]\nName=Viewer\nName[de_DE@euro]=Betrachter\n",
       "de_DE@euro", "Betrachter"},
      {"viewer.desktop", "[Desktop Entry]\nName=Viewer\nName[de_DE@euro]=Betrachter\n", "fr_FR",
       "Viewer"},
      {"stray.desktop", "[Desktop Entry]\nstray words\nName=Stray\n", "", "Stray"},
  };
  for (const auto &c : cases) {
    // Some rows share a file name, so the locale is needed to tell them apart.
    SCOPED_TRACE(c.file + std::string(" ") + c.locale);
    const QString path = write(dir, c.file, c.text);
    const auto entry =
        DesktopEntryIndex::parse(path, QStringLiteral("id"), QString::fromLatin1(c.locale));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
  }
}

TEST_F(DesktopEntryIndexTest, NoDisplayGivesNoAnswer) {
  const QByteArray saved = qgetenv("DISPLAY");
  // The environment belongs to the whole process, so the variable is removed before the provider
  // exists and put back for later tests.
  qunsetenv("DISPLAY");
  X11FrontmostApp provider;
  EXPECT_FALSE(provider.frontmost());
  if (!saved.isEmpty())
    qputenv("DISPLAY", saved);
}
