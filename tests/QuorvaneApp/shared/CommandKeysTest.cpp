/*
 * Holds every place that names a keyboard shortcut to one table, CommandKeys. The first test
 * compares the menus and help texts with the table, and the second searches the app's own source
 * files and README for keys written by hand. The last one checks that the window-layout keys don't
 * collide with shortcuts that common Linux desktops claim. The source search reads the tree at
 * QUORVANE_SOURCE_DIR, so the tests need the sources present and not only the built program.
 */
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/app/MenuCommands.h"
#include "QuorvaneApp/panel/PanelHeader.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/tray/MenuPanelModel.h"

#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The table's strings are read as portable text, the form with English key names such as "Ctrl+E",
// so the result doesn't depend on the language of the machine.
QKeySequence keyOf(const QString &id) {
  return QKeySequence(CommandKeys::sequence(id), QKeySequence::PortableText);
}

// The menus take every key from the one table, and show it as the texts do.
TEST(CommandKeysTest, MenusAndTextsNameTheTablesKeys) {
  AppModel model;
  // Null services are enough here, since only ids and shortcuts are read and no command is run.
  MenuCommands commands(&model, nullptr, nullptr);
  QSet<QString> withKey;
  for (const QString &menu : commands.menus())
    for (const CommandState &state : commands.commands(menu)) {
      // Commands without a key are compared too: their shortcut must be empty because the table's
      // is.
      EXPECT_EQ(state.shortcut, CommandKeys::sequence(state.id)) << state.id.toStdString();
      EXPECT_EQ(state.shortcutText, CommandKeys::text(state.id)) << state.id.toStdString();
      if (!state.shortcut.isEmpty())
        withKey.insert(state.id);
    }
  // The whole set is compared, so a command that loses its key fails the test just as one that
  // gains a key does.
  EXPECT_EQ(withKey,
            QSet<QString>({"archive", "toggleFavorite", "quickLook", "share", "copyMarkdown",
                           "moveToRecentlyDeleted", "record", "chooseScreenshotFolder",
                           "fullWindow", "dockLeft", "dockRight", "toggleInspector"}));

  // Help texts end with the key of the command they stand for.
  struct Text {
    QString text;
    QString id;
  };
  for (const Text &t : {Text{PanelHeader::dockLeftHelp(), "dockLeft"},
                        Text{PanelHeader::dockRightHelp(), "dockRight"},
                        Text{PanelHeader::expandHelp(), "fullWindow"},
                        Text{PanelHeader::recordHelpFor(false), "record"},
                        Text{MenuPanelModel::quitHint(), "quit"}}) {
    const QString key = CommandKeys::text(t.id);
    // Needed before the next check, because every string contains the empty string: a key missing
    // from the table would otherwise pass.
    ASSERT_FALSE(key.isEmpty()) << t.id.toStdString();
    EXPECT_TRUE(t.text.contains(key)) << t.text.toStdString() << " lacks " << key.toStdString();
  }
  EXPECT_EQ(CommandKeys::withKey("Archive", "archive"), "Archive (Ctrl+E)");
  EXPECT_EQ(CommandKeys::withKey("Favorite", "toggleFavorite"), "Favorite (Ctrl+Shift+L)");
  EXPECT_EQ(CommandKeys::withKey("Delete", "moveToRecentlyDeleted"), "Delete (Ctrl+Del)");
  // A command without a key keeps its plain label, with no empty brackets behind it.
  EXPECT_EQ(CommandKeys::withKey("Welcome Tour", "welcomeTour"), "Welcome Tour");
  EXPECT_TRUE(CommandKeys::matches("copyImage", Qt::Key_C, Qt::ControlModifier));
  // Modifiers have to match exactly; an extra Shift makes it a different shortcut.
  EXPECT_FALSE(
      CommandKeys::matches("copyImage", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
}

// No text of the app names a key with the other platform's glyphs or with keys that are not
// the table's: every "(…)" key hint in the views comes from the table.
TEST(CommandKeysTest, NoTextNamesAKeyOutsideTheTable) {
  // The first part finds the characters themselves, the second finds them spelled as a backslash-u
  // escape in source text, with the hex letters in either case.
  const QRegularExpression glyphs(QStringLiteral("[\\x{2318}\\x{21E7}\\x{2325}\\x{2303}\\x{232B}]"
                                                 "|\\\\u(2318|21E7|21e7|2325|2303|232B|232b)"));
  // Finds a bracketed hint such as "(Ctrl+E)". Without the opening bracket nothing matches, so
  // code that merely holds a key string is left alone.
  const QRegularExpression literalKey(
      QStringLiteral(R"re(\((Ctrl|Alt|Shift|Meta|Super)\+[^)"]*\))re"));
  const QString root = QStringLiteral(QUORVANE_SOURCE_DIR);
  int files = 0;
  for (const QString &folder : {root + "/src/QuorvaneApp", root + "/src/QuorvaneUI"}) {
    QDirIterator it(folder, {"*.qml", "*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      int line = 0;
      for (const QString &text : QString::fromUtf8(file.readAll()).split('\n')) {
        ++line;
        // Skips only lines that are comments as a whole. A comment behind code on the same line is
        // still searched, so a key hint there fails the test.
        if (text.trimmed().startsWith(QStringLiteral("//")))
          continue;
        EXPECT_FALSE(glyphs.match(text).hasMatch()) << path.toStdString() << ":" << line;
        EXPECT_FALSE(literalKey.match(text).hasMatch()) << path.toStdString() << ":" << line;
      }
    }
  }
  // Guards against an empty search: with a wrong source path the loops would find no files, and
  // the test would pass without having looked at anything.
  EXPECT_GT(files, 100);

  // The README names the docking keys the menus use.
  QFile readme(root + "/README.md");
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  for (const char *id : {"dockLeft", "dockRight", "fullWindow"})
    EXPECT_TRUE(text.contains(CommandKeys::text(id))) << id;
  EXPECT_FALSE(text.contains("Alt+Shift+"));
}

// The window-layout keys are left free by the default key bindings of the desktops people
// run: GNOME Shell (mutter and gnome-shell schemas), KDE Plasma (KWin), Xfce (xfwm4) and
// openbox (its rc.xml, read from this machine when installed).
TEST(CommandKeysTest, LayoutKeysAreFreeOnTheUsualDesktops) {
  // Keys are stored parsed rather than as text, so the order of modifiers doesn't matter:
  // "Ctrl+Shift+Alt+Left" and "Ctrl+Alt+Shift+Left" are equal. The lists below overlap, which is
  // harmless as only membership is asked.
  QList<QKeySequence> taken;
  const auto add = [&taken](const char *portable) {
    taken.append(QKeySequence(QString::fromLatin1(portable), QKeySequence::PortableText));
  };
  // GNOME 43: org.gnome.desktop.wm.keybindings, org.gnome.mutter(.keybindings), org.gnome.shell.
  for (const char *key : {"Meta+PgUp",
                          "Meta+Alt+Left",
                          "Ctrl+Alt+Left",
                          "Meta+PgDown",
                          "Meta+Alt+Right",
                          "Ctrl+Alt+Right",
                          "Ctrl+Alt+Up",
                          "Ctrl+Alt+Down",
                          "Meta+Up",
                          "Meta+Down",
                          "Meta+Shift+PgUp",
                          "Meta+Shift+Alt+Left",
                          "Ctrl+Shift+Alt+Left",
                          "Meta+Shift+PgDown",
                          "Meta+Shift+Alt+Right",
                          "Ctrl+Shift+Alt+Right",
                          "Ctrl+Shift+Alt+Up",
                          "Ctrl+Shift+Alt+Down",
                          "Meta+Shift+Left",
                          "Meta+Shift+Right",
                          "Meta+Shift+Up",
                          "Meta+Shift+Down",
                          "Meta+Left",
                          "Meta+Right",
                          "Meta+Alt+Up",
                          "Meta+Alt+Down"})
    add(key);
  // KDE Plasma 5 (KWin): quick tiling, desktops, window switching and moving.
  for (const char *key :
       {"Meta+Left", "Meta+Right", "Meta+Up", "Meta+Down", "Ctrl+Meta+Left", "Ctrl+Meta+Right",
        "Ctrl+Meta+Up", "Ctrl+Meta+Down", "Meta+Alt+Left", "Meta+Alt+Right", "Meta+Alt+Up",
        "Meta+Alt+Down", "Ctrl+Alt+Shift+Left", "Ctrl+Alt+Shift+Right"})
    add(key);
  // Xfce 4.18 (xfwm4 defaults).
  for (const char *key : {"Ctrl+Alt+Down", "Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up",
                          "Ctrl+Shift+Alt+Left", "Ctrl+Shift+Alt+Right", "Ctrl+Shift+Alt+Up",
                          "Shift+Alt+PgDown", "Shift+Alt+PgUp", "Ctrl+Alt+Home", "Ctrl+Alt+End"})
    add(key);
  // openbox's shipped rc.xml.
  for (const char *key :
       {"Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up", "Ctrl+Alt+Down", "Shift+Alt+Left",
        "Shift+Alt+Right", "Shift+Alt+Up", "Shift+Alt+Down", "Meta+Shift+Left", "Meta+Shift+Right",
        "Meta+Shift+Up", "Meta+Shift+Down"})
    add(key);
  QFile rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
  // A machine without openbox skips this block and is checked against the fixed lists alone, so
  // the result can differ between machines.
  if (rc.open(QIODevice::ReadOnly)) {
    const QRegularExpression bind(QStringLiteral(R"(<keybind key="([^"]+)\")"));
    auto matches = bind.globalMatch(QString::fromUtf8(rc.readAll()));
    while (matches.hasNext()) {
      // openbox joins modifiers and key with hyphens. "C-A-Left" splits into C, A and Left; the
      // loop turns all but the last part into modifier names, and the join gives "Ctrl+Alt+Left".
      const QStringList parts = matches.next().captured(1).split('-');
      QStringList portable;
      for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString m = parts.at(i);
        // A modifier outside these four is passed on as it stands.
        portable << (m == "C"   ? "Ctrl"
                     : m == "A" ? "Alt"
                     : m == "S" ? "Shift"
                     : m == "W" ? "Meta"
                                : m);
      }
      portable << parts.constLast();
      taken.append(QKeySequence(portable.join('+'), QKeySequence::PortableText));
    }
  }
  for (const char *id : {"dockLeft", "dockRight", "fullWindow"}) {
    const QKeySequence key = keyOf(id);
    // An empty sequence would not be found among the taken keys and would pass unnoticed, so the
    // key must exist first.
    ASSERT_FALSE(key.isEmpty()) << id;
    EXPECT_FALSE(taken.contains(key)) << id << " uses " << key.toString().toStdString();
  }
}

} // namespace
} // namespace quorvane
