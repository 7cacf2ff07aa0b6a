#include "ScreenshotLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <libintl.h>

namespace quorvane {

namespace {

// KConfig's value escapes; "$" expansion ([$e] entries) is deliberately not performed.
QString unescapeKConfigValue(const QByteArray &raw) {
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
      out += '\\';
      out += next;
    }
  }
  return QString::fromUtf8(out);
}

// The value of `key` in `[group]` of a KConfig file, as text; absent when not there.
std::optional<QString> readKConfigEntry(const QString &file, const QByteArray &group,
                                        const QByteArray &key) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly))
    return std::nullopt;
  QByteArray currentGroup;
  std::optional<QString> found;
  while (!in.atEnd()) {
    const QByteArray line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#'))
      continue;
    if (line.startsWith('[')) {
      const qsizetype end = line.indexOf(']');
      currentGroup = end > 0 ? line.mid(1, end - 1) : QByteArray();
      continue;
    }
    if (currentGroup != group)
      continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
      continue;
    QByteArray name = line.left(eq).trimmed();
    // "key[$e]" and other option flags; "key[de]" is a translation, not the value.
    if (name.endsWith(']')) {
      const qsizetype open = name.indexOf('[');
      if (open < 0 || name.mid(open + 1, 1) != "$")
        continue;
      name = name.left(open);
    }
    if (name == key)
      found = unescapeKConfigValue(line.mid(eq + 1).trimmed()); // the last one wins
  }
  return found;
}

std::optional<QString> nonBlank(const std::optional<QString> &value) {
  if (!value)
    return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty())
    return std::nullopt;
  return trimmed;
}

std::optional<QString> spectacleValue(const QString &configHome) {
  const QString file = QDir(configHome).filePath(QStringLiteral("spectaclerc"));
  if (auto value = nonBlank(readKConfigEntry(file, "ImageSave", "imageSaveLocation")))
    return value;
  return nonBlank(readKConfigEntry(file, "Save", "defaultSaveLocation"));
}

std::optional<QString> flameshotValue(const QString &configHome) {
  const QString file = QDir(configHome).filePath(QStringLiteral("flameshot/flameshot.ini"));
  if (!QFileInfo(file).isFile())
    return std::nullopt;
  QSettings settings(file, QSettings::IniFormat);
  // QSettings files keep top-level keys in "[General]", which is where Flameshot puts it.
  const QVariant value = settings.value(QStringLiteral("savePath"));
  if (value.typeId() != QMetaType::QString)
    return std::nullopt;
  return nonBlank(value.toString());
}

bool isKde(const QString &desktop) {
  return desktop.split(QLatin1Char(':')).contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

bool isGnome(const QString &desktop) {
  return desktop.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

} // namespace

ScreenshotLocation::Environment ScreenshotLocation::Environment::fromSystem() {
  Environment env;
  env.home = QDir::homePath();
  env.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  env.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (env.pictures.isEmpty())
    env.pictures = QDir(env.home).filePath(QStringLiteral("Pictures"));
  env.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  env.gnomeScreenshotsName = gnomeScreenshotsFolderName();
  return env;
}

QString ScreenshotLocation::gnomeScreenshotsFolderName() {
  const QString fallback = QStringLiteral("Screenshots");
  // The shell names the folder with _("Screenshots") in its own domain.
  bind_textdomain_codeset("gnome-shell", "UTF-8");
  const QString translated = QString::fromUtf8(dgettext("gnome-shell", "Screenshots"));
  // A translation is a folder name, never a path.
  if (translated.isEmpty() || translated.contains(QLatin1Char('/')) ||
      translated == QLatin1String(".") || translated == QLatin1String(".."))
    return fallback;
  return translated;
}

ScreenshotLocation::Environment ScreenshotLocation::environment() const {
  return environment_ ? *environment_ : Environment::fromSystem();
}

QString ScreenshotLocation::expandedPath(const QString &rawValue, const QString &home) {
  QString value = rawValue.trimmed();
  if (value.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QUrl url(value);
    if (!url.isValid() || !url.isLocalFile())
      return {};
    value = url.toLocalFile();
  }
  if (value == QLatin1String("~"))
    return home;
  if (value.startsWith(QLatin1String("~/")))
    return QDir(home).filePath(value.mid(2));
  return value;
}

std::optional<QString> ScreenshotLocation::directory(const QString &rawValue, const QString &home) {
  const QString path = expandedPath(rawValue, home);
  if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
    return std::nullopt;
  return QDir::cleanPath(path);
}

std::optional<QString> ScreenshotLocation::configuredRawValue() const {
  const Environment env = environment();
  if (isKde(env.currentDesktop)) {
    if (auto value = spectacleValue(env.configHome))
      return value;
  }
  return flameshotValue(env.configHome);
}

std::optional<QString> ScreenshotLocation::configuredDirectory() const {
  const auto raw = configuredRawValue();
  if (!raw)
    return std::nullopt;
  return directory(*raw, environment().home);
}

QString ScreenshotLocation::defaultDirectory() const {
  const Environment env = environment();
  // Watched before it exists: the watcher notices it when the shell makes it.
  if (isGnome(env.currentDesktop) && !env.gnomeScreenshotsName.isEmpty())
    return QDir(env.pictures).filePath(env.gnomeScreenshotsName);
  return env.pictures;
}

QString ScreenshotLocation::current() const {
  if (auto configured = configuredDirectory())
    return *configured;
  return defaultDirectory();
}

bool ScreenshotLocation::currentIsMadeAtFirstCapture() const {
  const Environment env = environment();
  return isGnome(env.currentDesktop) && !env.gnomeScreenshotsName.isEmpty() &&
         !configuredDirectory();
}

std::optional<QString> ScreenshotLocation::configuredButMissingPath() const {
  const auto raw = configuredRawValue();
  if (!raw)
    return std::nullopt;
  const QString home = environment().home;
  if (directory(*raw, home))
    return std::nullopt;
  const QString expanded = expandedPath(*raw, home);
  return expanded.isEmpty() ? *raw : expanded;
}

} // namespace quorvane
