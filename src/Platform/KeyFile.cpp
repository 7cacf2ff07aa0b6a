/*
 * Reads key files by rewriting the text line by line into a form GLib accepts, letting GKeyFile
 * parse it, and answering lookups from the result. The whole text is tried first; only when GLib
 * refuses it are the lines tested one by one and the readable ones loaded. The syntax given at
 * load time stays with the object, because it decides both how lines are rewritten and how
 * string() undoes escapes.
 */
#include "Platform/KeyFile.h"

#include <QFile>
#include <QList>

#include <glib.h>

namespace quorvane {

namespace {

// Configuration files are small; a larger file is not one.
constexpr qint64 kMaxFileSize = 1 << 20;

// The deleter releases GLib's reference, so copies of a KeyFile share one parsed file and the last
// one frees it.
std::shared_ptr<GKeyFile> newKeyFile() {
  return std::shared_ptr<GKeyFile>(g_key_file_new(), g_key_file_unref);
}

// Without KEEP_TRANSLATIONS GLib would drop translations outside the session's languages, and
// localeString() could not find another locale's text.
bool loads(GKeyFile *file, const QByteArray &data) {
  return g_key_file_load_from_data(file, data.constData(), gsize(data.size()),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, nullptr);
}

bool isGroupLine(const QByteArray &trimmed) {
  return trimmed.startsWith('[');
}

bool isKept(const QByteArray &trimmed) {
  return trimmed.isEmpty() || trimmed.startsWith('#');
}

// "[A][B][$i]" → "[A/B]": the flags go, nested groups get one name.
QByteArray kconfigGroup(const QByteArray &line) {
  QList<QByteArray> names;
  qsizetype at = 0;
  while (at < line.size() && line.at(at) == '[') {
    const qsizetype end = line.indexOf(']', at);
    if (end < 0)
      return line; // not a group: left to GLib to refuse
    const QByteArray name = line.mid(at + 1, end - at - 1);
    if (!name.startsWith('$'))
      names.append(name);
    at = end + 1;
  }
  // Text after the last bracket, or a line made of flags alone, leaves the line as it was.
  if (at != line.size() || names.isEmpty())
    return line;
  return '[' + names.join('/') + ']';
}

// "key[$e]=value", "Name[de][$i]=value": the flags go ("$" expansion is never done).
QByteArray kconfigKey(const QByteArray &line) {
  const qsizetype eq = line.indexOf('=');
  if (eq <= 0)
    return line;
  QByteArray name = line.left(eq).trimmed();
  // Flags are peeled off from the right up to the first bracket that is not one: "Name[de][$i]"
  // loses "[$i]" and stops at "[de]", which is a translation.
  while (name.endsWith(']')) {
    const qsizetype open = name.lastIndexOf('[');
    if (open <= 0 || name.at(open + 1) != '$')
      break;
    name = name.left(open);
  }
  return name + '=' + line.mid(eq + 1);
}

// The file as GLib is given it: KConfig's additions turned into plain key-file lines, and keys
// before any group put in one.
QByteArray normalised(const QByteArray &data, KeyFile::Syntax syntax) {
  QByteArray out;
  out.reserve(data.size() + 32);
  bool inGroup = false;
  for (QByteArray line : data.split('\n')) {
    if (line.endsWith('\r'))
      line.chop(1);
    const QByteArray trimmed = line.trimmed();
    if (isKept(trimmed)) {
      out += line + '\n';
      continue;
    }
    if (isGroupLine(trimmed)) {
      inGroup = true;
      out += (syntax == KeyFile::Syntax::kconfig ? kconfigGroup(trimmed) : line) + '\n';
      continue;
    }
    if (!inGroup) {
      // Written at most once, ahead of the first key: "a=1" followed by "[B]" becomes "[(no
      // group)]", "a=1", "[B]".
      out += '[' + KeyFile::noGroup.toUtf8() + "]\n";
      inGroup = true;
    }
    out += (syntax == KeyFile::Syntax::kconfig ? kconfigKey(trimmed) : line) + '\n';
  }
  return out;
}

// Leaves out each line GLib refuses, and the keys of a group it refuses, so that one stray line
// does not cost the whole file.
QByteArray readableLines(const QByteArray &data) {
  QByteArray out;
  // Stays set until the next group line. Without it, the keys of a refused group would land in the
  // group before it.
  bool groupRefused = false;
  for (const QByteArray &line : data.split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (isKept(trimmed)) {
      out += line + '\n';
      continue;
    }
    // A fresh file for each line keeps one result from affecting the next. Keys are tested under a
    // made-up group, since GLib refuses a key outside any group.
    const std::shared_ptr<GKeyFile> probe = newKeyFile();
    if (isGroupLine(trimmed)) {
      groupRefused = !loads(probe.get(), line + '\n');
      if (!groupRefused)
        out += line + '\n';
    } else if (!groupRefused && loads(probe.get(), "[probe]\n" + line + '\n')) {
      out += line + '\n';
    }
  }
  return out;
}

// Works on bytes and decodes once at the end, so that "\xc3\xa9" joins into one "é". A backslash
// at the very end stays as it is.
QString kconfigUnescaped(const QByteArray &raw) {
  QByteArray out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw.at(i);
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const char next = raw.at(++i);
    switch (next) {
    case 's':
      out += ' ';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case '\\':
      out += '\\';
      break;
    case 'x':
      // Two more characters must follow the x: "\x41b" gives "Ab". When they are not a hexadecimal
      // number, "\x" is kept as text and the loop goes on with what follows it.
      if (i + 2 < raw.size()) {
        bool ok = false;
        const int value = raw.mid(i + 1, 2).toInt(&ok, 16);
        if (ok) {
          out += char(value);
          i += 2;
          break;
        }
      }
      out += "\\x";
      break;
    default:
      // An unknown escape keeps its backslash, so "\q" stays "\q".
      out += '\\';
      out += next;
    }
  }
  return QString::fromUtf8(out);
}

// GLib's strings are UTF-8 and freed with g_free.
std::optional<QString> taken(gchar *text) {
  if (!text)
    return std::nullopt;
  QString result = QString::fromUtf8(text);
  g_free(text);
  return result;
}

} // namespace

KeyFile::KeyFile(std::shared_ptr<_GKeyFile> file, Syntax syntax)
    : file_(std::move(file)), syntax_(syntax) {}

std::optional<KeyFile> KeyFile::load(const QString &path, Syntax syntax) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxFileSize)
    return std::nullopt;
  // Reading one byte past the limit catches a file that grew after the size check or whose
  // reported size is too small.
  const QByteArray data = in.read(kMaxFileSize + 1);
  if (data.size() > kMaxFileSize)
    return std::nullopt;
  return fromData(data, syntax);
}

KeyFile KeyFile::fromData(const QByteArray &data, Syntax syntax) {
  std::shared_ptr<GKeyFile> file = newKeyFile();
  const QByteArray text = normalised(data, syntax);
  if (!loads(file.get(), text)) {
    // Starts afresh, since the refused load may have left part of the text in the old object.
    file = newKeyFile();
    loads(file.get(), readableLines(text));
  }
  return KeyFile(std::move(file), syntax);
}

bool KeyFile::hasGroup(const QString &group) const {
  return g_key_file_has_group(file_.get(), group.toUtf8().constData());
}

std::optional<QString> KeyFile::string(const QString &group, const QString &key) const {
  const QByteArray g = group.toUtf8();
  const QByteArray k = key.toUtf8();
  if (syntax_ == Syntax::kconfig) {
    // The raw value is fetched because GLib's own string lookup fails on escapes it does not know,
    // such as "\x".
    gchar *raw = g_key_file_get_value(file_.get(), g.constData(), k.constData(), nullptr);
    if (!raw)
      return std::nullopt;
    // Trimmed before unescaping, so that a blank written as "\s" survives.
    const QByteArray value = QByteArray(raw).trimmed();
    g_free(raw);
    return kconfigUnescaped(value);
  }
  return taken(g_key_file_get_string(file_.get(), g.constData(), k.constData(), nullptr));
}

std::optional<QString> KeyFile::localeString(const QString &group, const QString &key,
                                             const QString &locale) const {
  const QByteArray l = locale.toUtf8();
  // Escapes are GLib's here whichever syntax the file was loaded with.
  return taken(g_key_file_get_locale_string(file_.get(), group.toUtf8().constData(),
                                            key.toUtf8().constData(),
                                            locale.isEmpty() ? nullptr : l.constData(), nullptr));
}

std::optional<bool> KeyFile::boolean(const QString &group, const QString &key) const {
  const std::optional<QString> value = string(group, key);
  if (!value)
    return std::nullopt;
  const QString trimmed = value->trimmed();
  // Case matters: "True" comes back absent.
  if (trimmed == QLatin1String("true") || trimmed == QLatin1String("1"))
    return true;
  if (trimmed == QLatin1String("false") || trimmed == QLatin1String("0"))
    return false;
  return std::nullopt;
}

QByteArray KeyFile::kconfigEscaped(const QString &value) {
  QByteArray out;
  const QByteArray utf8 = value.toUtf8();
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8.at(i);
    // Escaping the backslash keeps "C:\new" from being read back with a line break in it; it is
    // written as "C:\\new".
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

} // namespace quorvane
