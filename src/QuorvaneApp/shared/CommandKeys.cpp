/*
 * Finds a command's key by its id in one fixed list, and derives from it the text to display and
 * the test for a key press. The other lookups go through sequence(), so an id without an entry
 * gives an empty text, a title without a key and no match. Sequences are stored in Qt's portable
 * form, and only text() turns them into the desktop's own.
 */
#include "QuorvaneApp/shared/CommandKeys.h"

#include <QKeySequence>

namespace quorvane {

// The list is built at the first call and lives until the program ends, so the returned reference
// may be kept.
const QList<CommandKeys::Entry> &CommandKeys::table() {
  // The window layouts take Alt+arrows: the default key bindings of GNOME Shell, KDE Plasma,
  // Xfce and openbox leave them free, while Alt+Shift+, Ctrl+Alt+, Ctrl+Alt+Shift+ and
  // Super+ arrows switch or move desktops and tile windows there.
  static const QList<Entry> entries{
      {QStringLiteral("archive"), QStringLiteral("Ctrl+E")},
      {QStringLiteral("toggleFavorite"), QStringLiteral("Ctrl+Shift+L")},
      {QStringLiteral("quickLook"), QStringLiteral("Ctrl+Y")},
      {QStringLiteral("share"), QStringLiteral("Ctrl+Shift+S")},
      {QStringLiteral("copyMarkdown"), QStringLiteral("Ctrl+Shift+M")},
      {QStringLiteral("copyImage"), QStringLiteral("Ctrl+C")},
      {QStringLiteral("moveToRecentlyDeleted"), QStringLiteral("Ctrl+Del")},
      {QStringLiteral("record"), QStringLiteral("Ctrl+Shift+R")},
      {QStringLiteral("chooseScreenshotFolder"), QStringLiteral("Ctrl+Shift+O")},
      {QStringLiteral("fullWindow"), QStringLiteral("Alt+Up")},
      {QStringLiteral("dockLeft"), QStringLiteral("Alt+Left")},
      {QStringLiteral("dockRight"), QStringLiteral("Alt+Right")},
      {QStringLiteral("toggleInspector"), QStringLiteral("Ctrl+Alt+I")},
      {QStringLiteral("settings"), QStringLiteral("Ctrl+,")},
      {QStringLiteral("closeWindow"), QStringLiteral("Ctrl+W")},
      // The keyboard's Menu key does the same.
      {QStringLiteral("itemMenu"), QStringLiteral("Shift+F10")},
      {QStringLiteral("quit"), QStringLiteral("Ctrl+Q")},
  };
  return entries;
}

QString CommandKeys::sequence(const QString &id) {
  // The first entry with the id wins, so a second entry for the same command would have no effect.
  for (const Entry &entry : table())
    if (entry.id == id)
      return entry.sequence;
  return {};
}

QString CommandKeys::text(const QString &id) {
  const QString portable = sequence(id);
  if (portable.isEmpty())
    return {};
  // The format has to be named on both sides: the table's spelling is the same in every language,
  // while the native text may differ by platform and translation.
  return QKeySequence(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

QString CommandKeys::withKey(const QString &title, const QString &id) {
  const QString key = text(id);
  // withKey("Archive", "archive") gives "Archive (Ctrl+E)" on a desktop that writes the key that
  // way.
  return key.isEmpty() ? title : title + QStringLiteral(" (") + key + QLatin1Char(')');
}

bool CommandKeys::matches(const QString &id, int key, Qt::KeyboardModifiers modifiers) {
  const QString portable = sequence(id);
  if (portable.isEmpty())
    return false;
  const QKeySequence wanted(portable, QKeySequence::PortableText);
  // Other modifier bits are masked out before the comparison. An arrow on the numeric keypad also
  // carries KeypadModifier, and Alt+Up pressed there would otherwise not match.
  const Qt::KeyboardModifiers relevant =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  // A single press can only equal a sequence of one key combination, so a sequence of several
  // never matches here.
  return wanted.count() == 1 && wanted[0] == QKeyCombination(relevant, Qt::Key(key));
}

bool CommandKeys::opensItemMenu(int key, int modifiers) {
  const auto mods = Qt::KeyboardModifiers(modifiers);
  // The Menu key also counts with Shift or Meta held, but not with Ctrl or Alt.
  return (key == Qt::Key_Menu && !(mods & (Qt::ControlModifier | Qt::AltModifier))) ||
         matches(QStringLiteral("itemMenu"), key, mods);
}

} // namespace quorvane
