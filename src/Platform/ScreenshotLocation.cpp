#include "ScreenshotLocation.h"
#include "KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <libintl.h>

namespace quorvane {

namespace {

std::optional<QString> nonBlank(const std::optional<QString> &value) {
  if (!value)
    return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty())
    return std::nullopt;
  return trimmed;
}

std::optional<QString> spectacleValue(const QString &configHome) {
  const auto file = KeyFile::load(QDir(configHome).filePath(QStringLiteral("spectaclerc")),
                                  KeyFile::Syntax::kconfig);
  if (!file)
    return std::nullopt;
  if (auto value =
          nonBlank(file->string(QStringLiteral("ImageSave"), QStringLiteral("imageSaveLocation"))))
    return value;
  return nonBlank(file->string(QStringLiteral("Save"), QStringLiteral("defaultSaveLocation")));
}

std::optional<QString> flameshotSetting(const QString &configHome, const QString &key) {
  const QString file = QDir(configHome).filePath(QStringLiteral("flameshot/flameshot.ini"));
  if (!QFileInfo(file).isFile())
    return std::nullopt;
  // QSettings files keep top-level keys in "[General]", which is where Flameshot puts them.
  const QVariant value = QSettings(file, QSettings::IniFormat).value(key);
  if (value.typeId() != QMetaType::QString)
    return std::nullopt;
  return nonBlank(value.toString());
}

std::optional<QString> flameshotValue(const QString &configHome) {
  return flameshotSetting(configHome, QStringLiteral("savePath"));
}

bool isKde(const QString &desktop) {
  return desktop.split(QLatin1Char(':')).contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

bool isGnome(const QString &desktop) {
  return desktop.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

// A folder of "user-dirs.dirs" as GLib reads it: NAME="$HOME/…" or an absolute path.
std::optional<QString> xdgUserDir(const QString &configHome, const QString &home,
                                  const QByteArray &name) {
  QFile in(QDir(configHome).filePath(QStringLiteral("user-dirs.dirs")));
  if (!in.open(QIODevice::ReadOnly))
    return std::nullopt;
  std::optional<QString> found;
  while (!in.atEnd()) {
    const QByteArray line = in.readLine().trimmed();
    if (!line.startsWith(name + '='))
      continue;
    QByteArray value = line.mid(name.size() + 1).trimmed();
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
      continue;
    value = value.mid(1, value.size() - 2);
    QString path;
    if (value.startsWith("$HOME"))
      path = home + QString::fromUtf8(value.mid(5));
    else if (value.startsWith('/'))
      path = QString::fromUtf8(value);
    else
      continue;
    path = QDir::cleanPath(path);
    // The home folder itself means the folder is not set.
    found = path == QDir::cleanPath(home) ? std::optional<QString>() : path;
  }
  return found;
}

// Xfce Screenshooter keeps its folder as "screenshot_dir" (a file URL) in its own rc file, before
// any group.
std::optional<QString> xfceScreenshooterValue(const QString &configHome) {
  const auto file =
      KeyFile::load(QDir(configHome).filePath(QStringLiteral("xfce4/xfce4-screenshooter")));
  if (!file)
    return std::nullopt;
  return nonBlank(file->string(KeyFile::noGroup, QStringLiteral("screenshot_dir")));
}

// What one strftime field of the C locale can expand to; empty for an unknown field.
QString strftimeField(QChar field, bool *numeric) {
  *numeric = true;
  switch (field.unicode()) {
  case 'Y':
  case 'G':
    return QStringLiteral("\\d{4}");
  case 'C':
  case 'y':
  case 'g':
  case 'm':
  case 'd':
  case 'H':
  case 'I':
  case 'M':
  case 'S':
  case 'U':
  case 'W':
  case 'V':
    return QStringLiteral("\\d{2}");
  case 'e':
  case 'k':
  case 'l':
    return QStringLiteral("[ \\d]\\d");
  case 'j':
    return QStringLiteral("\\d{3}");
  case 'u':
  case 'w':
    return QStringLiteral("\\d");
  case 's':
    return QStringLiteral("\\d+");
  case 'z':
    return QStringLiteral("[+-]\\d{4}");
  default:
    *numeric = false;
    return {};
  }
}

} // namespace

QStringList ScreenshotLocationSource::toolsSavingInto(const QString &folder) const {
  const QString wanted = QDir::cleanPath(folder);
  for (const ScreenshotToolFolder &entry : toolFolders())
    if (QDir::cleanPath(entry.folder) == wanted)
      return entry.tools;
  return {};
}

QRegularExpression ScreenshotLocation::strftimeNamePattern(const QString &pattern) {
  // Composite fields, as glibc spells them out.
  QString spelled = pattern;
  spelled.replace(QLatin1String("%F"), QLatin1String("%Y-%m-%d"))
      .replace(QLatin1String("%T"), QLatin1String("%H:%M:%S"))
      .replace(QLatin1String("%R"), QLatin1String("%H:%M"))
      .replace(QLatin1String("%D"), QLatin1String("%m/%d/%y"))
      .replace(QLatin1String("%r"), QLatin1String("%I:%M:%S %p"));
  QString regex;
  bool anyNumeric = false;
  // Flameshot makes the name safe for the file system after formatting.
  const auto literal = [&regex](QChar c) {
    if (c == QLatin1Char('/'))
      c = QChar(0x2044);
    else if (c == QLatin1Char(':'))
      c = QLatin1Char('-');
    regex += QRegularExpression::escape(QString(c));
  };
  for (qsizetype i = 0; i < spelled.size(); ++i) {
    const QChar c = spelled.at(i);
    if (c != QLatin1Char('%') || i + 1 >= spelled.size()) {
      literal(c);
      continue;
    }
    QChar field = spelled.at(++i);
    if ((field == QLatin1Char('E') || field == QLatin1Char('O')) && i + 1 < spelled.size())
      field = spelled.at(++i); // alternative forms print the same digits in the C locale
    if (field == QLatin1Char('%')) {
      literal(field);
      continue;
    }
    if (field == QLatin1Char('n') || field == QLatin1Char('t')) {
      literal(field == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\t'));
      continue;
    }
    bool numeric = false;
    const QString expansion = strftimeField(field, &numeric);
    anyNumeric = anyNumeric || numeric;
    // Names of days and months, AM/PM, time zones: words in the user's language.
    regex += expansion.isEmpty() ? QStringLiteral("[^/]+?") : expansion;
  }
  // A pattern without a date or time field would take ordinary names for captures.
  if (!anyNumeric)
    return QRegularExpression();
  // A taken name gets a number: "2026-12-14_17-27_1".
  return QRegularExpression(QStringLiteral("^(?:") + regex + QStringLiteral(")(?:_\\d+)?$"),
                            QRegularExpression::CaseInsensitiveOption |
                                QRegularExpression::UseUnicodePropertiesOption);
}

ScreenshotLocation::Environment ScreenshotLocation::Environment::fromSystem() {
  Environment env;
  env.home = QDir::homePath();
  env.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  env.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (env.pictures.isEmpty())
    env.pictures = QDir(env.home).filePath(QStringLiteral("Pictures"));
  env.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  env.gnomeScreenshotsName = gnomeScreenshotsFolderName();
  env.glibPictures = xdgUserDir(env.configHome, env.home, "XDG_PICTURES_DIR").value_or(env.home);
  // grimshot sources "user-dirs.dirs" only when neither variable is in its environment.
  env.screenshots = qEnvironmentVariable("XDG_SCREENSHOTS_DIR");
  if (!qEnvironmentVariableIsSet("XDG_SCREENSHOTS_DIR") &&
      !qEnvironmentVariableIsSet("XDG_PICTURES_DIR"))
    env.screenshots =
        xdgUserDir(env.configHome, env.home, "XDG_SCREENSHOTS_DIR").value_or(QString());
  env.grimDefault = qEnvironmentVariable("GRIM_DEFAULT_DIR");
  env.installed = [](const QString &program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
  };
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
  if (const auto screenshots = directory(env.screenshots, env.home))
    return *screenshots;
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

QList<ScreenshotToolFolder> ScreenshotLocation::toolFolders() const {
  const Environment env = environment();
  const auto installed = [&env](const QString &program) {
    return env.installed && env.installed(program);
  };
  const auto hasConfig = [&env](const QString &relative) {
    return QFileInfo::exists(QDir(env.configHome).filePath(relative));
  };
  QList<ScreenshotToolFolder> folders;
  const auto add = [&folders](const QString &folder, const QString &tool, bool made) {
    const QString clean = QDir::cleanPath(folder);
    for (ScreenshotToolFolder &entry : folders) {
      if (QDir::cleanPath(entry.folder) != clean)
        continue;
      if (!tool.isEmpty() && !entry.tools.contains(tool))
        entry.tools.append(tool);
      return;
    }
    folders.append({clean, tool.isEmpty() ? QStringList() : QStringList{tool}, made});
  };
  // A tool's configured folder when it is usable; a missing one is reported through current().
  const auto folderOf = [&](const std::optional<QString> &raw) -> std::optional<QString> {
    if (!raw)
      return env.pictures;
    return directory(*raw, env.home);
  };

  add(current(), QString(), currentIsMadeAtFirstCapture());
  if (isGnome(env.currentDesktop) && !env.gnomeScreenshotsName.isEmpty())
    add(QDir(env.pictures).filePath(env.gnomeScreenshotsName), QStringLiteral("GNOME Shell"), true);
  // GLib programs fall back to the home folder where no Pictures folder is configured.
  const QString glibPictures = env.glibPictures.isEmpty() ? env.pictures : env.glibPictures;
  if (installed(QStringLiteral("gnome-screenshot")))
    add(glibPictures, QStringLiteral("gnome-screenshot"), false);
  if (installed(QStringLiteral("spectacle")) || hasConfig(QStringLiteral("spectaclerc")))
    if (const auto folder = folderOf(spectacleValue(env.configHome)))
      add(*folder, QStringLiteral("Spectacle"), false);
  if (installed(QStringLiteral("flameshot")) ||
      hasConfig(QStringLiteral("flameshot/flameshot.ini")))
    if (const auto folder = folderOf(flameshotValue(env.configHome)))
      add(*folder, QStringLiteral("Flameshot"), false);
  if (installed(QStringLiteral("xfce4-screenshooter"))) {
    const auto raw = xfceScreenshooterValue(env.configHome);
    if (const auto folder = raw ? directory(*raw, env.home) : glibPictures)
      add(*folder, QStringLiteral("Xfce Screenshooter"), false);
  }
  if (installed(QStringLiteral("ksnip")))
    add(env.pictures, QStringLiteral("ksnip"), false);
  // grim saves into GRIM_DEFAULT_DIR, else Pictures; grimshot into XDG_SCREENSHOTS_DIR, else
  // Pictures as GLib reads it.
  const std::optional<QString> screenshotsDir = directory(env.screenshots, env.home);
  if (installed(QStringLiteral("grim")))
    add(directory(env.grimDefault, env.home).value_or(env.pictures), QStringLiteral("grim"), false);
  if (installed(QStringLiteral("grimshot")))
    add(screenshotsDir.value_or(glibPictures), QStringLiteral("grimshot"), false);
  // Where several tools save by default, whatever the desktop: the folder that
  // XDG_SCREENSHOTS_DIR names, and "Pictures/Screenshots" (Spectacle's and GNOME Shell's
  // default, and the name users give it), which a tool makes at its first capture, in a
  // Pictures folder that is there.
  if (screenshotsDir)
    add(*screenshotsDir, QString(), false);
  add(QDir(env.pictures).filePath(QStringLiteral("Screenshots")), QString(),
      QFileInfo(env.pictures).isDir());
  return folders;
}

QList<QRegularExpression> ScreenshotLocation::toolFileNamePatterns() const {
  const Environment env = environment();
  QList<QRegularExpression> patterns;
  // Flameshot names its captures by date alone and marks them in no other way.
  QRegularExpression flameshot =
      strftimeNamePattern(flameshotSetting(env.configHome, QStringLiteral("filenamePattern"))
                              .value_or(flameshotDefaultPattern));
  if (!flameshot.isValid() || flameshot.pattern().isEmpty())
    flameshot = strftimeNamePattern(flameshotDefaultPattern);
  patterns.append(flameshot);
  // ksnip: "ksnip_20261214-172733", a number added when taken.
  patterns.append(QRegularExpression(QStringLiteral("^ksnip_\\d{8}-\\d{6}(?:_\\d+)?$"),
                                     QRegularExpression::CaseInsensitiveOption));
  return patterns;
}

} // namespace quorvane
