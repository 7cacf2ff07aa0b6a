#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct _GKeyFile;

namespace quorvane {

// One configuration file of the desktop read as GLib reads key files: desktop entries, the
// autostart folder's entries, KDE's rc files and the plain INI files of other tools. Groups
// and keys, comments, the last of repeated keys, translations ("Name[sr_RS@latin]") and the
// string escapes are GLib's. Lines it cannot read (a stray word, a key before any group) are
// left out rather than losing the file; values are data and nothing in them is expanded.
class KeyFile {
public:
  enum class Syntax {
    // Desktop Entry and GLib key files: "\s \n \t \r \\" escapes.
    desktopEntry,
    // KConfig: flags such as "key[$e]" or "[Group][$i]" are ignored (no "$" expansion), nested
    // groups "[A][B]" read as "A/B", and "\xNN" is an escape as well.
    kconfig,
  };

  // Keys that come before the first group (Xfce's rc files start that way).
  static inline const QString noGroup = QStringLiteral("(no group)");

  // Absent when the file is missing, unreadable or larger than configuration files are.
  static std::optional<KeyFile> load(const QString &path, Syntax syntax = Syntax::desktopEntry);
  static KeyFile fromData(const QByteArray &data, Syntax syntax = Syntax::desktopEntry);

  bool hasGroup(const QString &group) const;
  // The value with its escapes applied; absent when the key is not there or not UTF-8.
  std::optional<QString> string(const QString &group, const QString &key) const;
  // The key's translation for `locale` ("ll_CC@mod", then "ll_CC", "ll@mod", "ll"), else its
  // untranslated value. An empty locale means the session's languages (LANGUAGE, LC_MESSAGES…).
  std::optional<QString> localeString(const QString &group, const QString &key,
                                      const QString &locale = {}) const;
  // "true"/"1" or "false"/"0"; absent otherwise.
  std::optional<bool> boolean(const QString &group, const QString &key) const;

  // A value as KConfig writes it: backslashes and line breaks escaped, a leading blank as "\s".
  static QByteArray kconfigEscaped(const QString &value);

private:
  KeyFile(std::shared_ptr<_GKeyFile> file, Syntax syntax);
  std::shared_ptr<_GKeyFile> file_;
  Syntax syntax_;
};

} // namespace quorvane
