/*
 * Switches the save folder of Spectacle and Flameshot by editing their config files, then proves
 * the change by reading it back. redirect() drives the work: it validates the folder, picks the
 * tools, calls one writer per tool and finally asks ScreenshotLocation which tools now save there.
 * Writers and checks return an error text, and an empty optional means success. Paths and the
 * desktop name come from environment(), which is either the one given at construction or a fresh
 * reading of the system.
 */
#include "ScreenshotDestination.h"
#include "KeyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace quorvane {

namespace {

// The desktop name is a colon-separated list, so an entry must equal KDE as a whole, in any letter
// case.
bool isKde(const QString &desktop) {
  return desktop.split(QLatin1Char(':')).contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

// Sets key=value in [group] of a KConfig file, keeping every other line as it was.
QByteArray withKConfigEntry(const QByteArray &original, const QByteArray &group,
                            const QByteArray &key, const QByteArray &value) {
  QList<QByteArray> lines = original.split('\n');
  // A final newline leaves an empty last element. Dropping it here lets the return add exactly one
  // newline back, and an empty file becomes an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  const QByteArray entry = key + '=' + value;
  qsizetype groupStart = -1;
  qsizetype groupEnd = lines.size();
  // Finds the first group with this name; it ends at the next line starting with a bracket, or at
  // the end of the file.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray t = lines[i].trimmed();
    if (t.startsWith('[')) {
      if (groupStart >= 0) {
        groupEnd = i;
        break;
      }
      if (t == '[' + group + ']')
        groupStart = i;
    }
  }
  if (groupStart < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
      lines.append(QByteArray());
    lines.append('[' + group + ']');
    lines.append(entry);
  } else {
    bool replaced = false;
    for (qsizetype i = groupStart + 1; i < groupEnd; ++i) {
      const QByteArray t = lines[i].trimmed();
      const qsizetype eq = t.indexOf('=');
      if (eq <= 0)
        continue;
      QByteArray name = t.left(eq).trimmed();
      // A key may carry KConfig flags, as in "imageSaveLocation[$e]=x". Cutting at "[$" makes it
      // match the plain key, and the whole line is then replaced, flags included.
      const qsizetype open = name.indexOf("[$");
      if (open > 0)
        name = name.left(open);
      if (name == key) {
        if (!replaced)
          lines[i] = entry;
        else
          lines[i].clear(); // a later duplicate would win on reading
        replaced = true;
      }
    }
    if (!replaced) {
      // Steps back over blank lines so the entry joins its group. With "[Save]", "a=1", "" and
      // "[X]", groupEnd is 3 and the entry goes in at index 2, before the blank line.
      qsizetype insertAt = groupEnd;
      while (insertAt > groupStart + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
      lines.insert(insertAt, entry);
    }
  }
  return lines.join('\n') + '\n';
}

} // namespace

ScreenshotLocation::Environment ScreenshotDestination::environment() const {
  return environment_ ? *environment_ : ScreenshotLocation::Environment::fromSystem();
}

// A finder that was set wins over the environment's own function, and PATH is searched only when
// neither a finder nor a fixed environment is present. A fixed environment without a function
// counts every program as not installed.
bool ScreenshotDestination::installed(const QString &program) const {
  if (finder_)
    return finder_(program);
  if (environment_)
    return environment_->installed && environment_->installed(program);
  return !QStandardPaths::findExecutable(program).isEmpty();
}

QList<ScreenshotDestination::Tool> ScreenshotDestination::redirectableTools() const {
  const auto env = environment();
  const bool spectacle =
      installed(QStringLiteral("spectacle")) ||
      QFileInfo::exists(QDir(env.configHome).filePath(QStringLiteral("spectaclerc")));
  const bool flameshot =
      installed(QStringLiteral("flameshot")) ||
      QFileInfo::exists(QDir(env.configHome).filePath(QStringLiteral("flameshot/flameshot.ini")));
  QList<Tool> tools;
  // Spectacle is listed before Flameshot on KDE and after it elsewhere; redirectableTool() relies
  // on this order by taking the first.
  if (spectacle && isKde(env.currentDesktop))
    tools.append(Tool::spectacle);
  if (flameshot)
    tools.append(Tool::flameshot);
  if (spectacle && !isKde(env.currentDesktop))
    tools.append(Tool::spectacle);
  return tools;
}

std::optional<ScreenshotDestination::Tool> ScreenshotDestination::redirectableTool() const {
  const QList<Tool> tools = redirectableTools();
  if (tools.isEmpty())
    return std::nullopt;
  return tools.first();
}

// No names give an empty string, and three give "A, B and C".
QString ScreenshotDestination::toolNames(const QStringList &names) {
  if (names.size() <= 1)
    return names.value(0);
  return QCoreApplication::translate("ScreenshotDestination", "%1 and %2")
      .arg(QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")), names.last());
}

// These names must equal the ones ScreenshotLocation::toolFolders() reports, because redirect()
// compares them as text.
QString ScreenshotDestination::toolName(Tool tool) {
  return tool == Tool::spectacle ? QStringLiteral("Spectacle") : QStringLiteral("Flameshot");
}

std::optional<QString> ScreenshotDestination::redirect(const QString &folder) const {
  // Reading a setting back accepts only an absolute path to an existing directory, so anything
  // else is refused before a file is touched.
  if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
    return QCoreApplication::translate("ScreenshotDestination", "The folder %1 does not exist.")
        .arg(folder);
  const QList<Tool> tools = redirectableTools();
  if (tools.isEmpty())
    return QCoreApplication::translate(
        "ScreenshotDestination", "This desktop's screenshot tool has no save-location setting.");
  ScreenshotLocation::Environment env = environment();
  const QString clean = QDir::cleanPath(folder);
  for (const Tool tool : tools) {
    auto failure = tool == Tool::spectacle ? writeSpectacle(env.configHome, clean)
                                           : writeFlameshot(env.configHome, clean);
    // The first failure stops the loop; a tool written before it keeps the new folder.
    if (failure)
      return failure;
  }
  // Check what the tools will read back.
  env.installed = [this](const QString &program) { return installed(program); };
  // The copied environment now uses this object's installed(), so both sides agree on which tools
  // exist. Tools sharing a folder are merged into one entry, so this single list holds them all.
  const QStringList saving = ScreenshotLocation(env).toolsSavingInto(clean);
  for (const Tool tool : tools)
    if (!saving.contains(toolName(tool)))
      return QCoreApplication::translate("ScreenshotDestination", "%1 did not keep the new folder.")
          .arg(toolName(tool));
  return std::nullopt;
}

std::optional<QString> ScreenshotDestination::writeSpectacle(const QString &configHome,
                                                             const QString &folder) const {
  const QString path = QDir(configHome).filePath(QStringLiteral("spectaclerc"));
  QByteArray original;
  QFile in(path);
  // A missing file is no error: the text starts empty and both groups are created.
  if (in.exists()) {
    if (!in.open(QIODevice::ReadOnly))
      return QCoreApplication::translate("ScreenshotDestination", "Cannot read %1.").arg(path);
    original = in.readAll();
  }
  const QByteArray value = KeyFile::kconfigEscaped(QUrl::fromLocalFile(folder).toString());
  // Spectacle 22 reads [Save] defaultSaveLocation, later ones [ImageSave] imageSaveLocation.
  const QByteArray updated =
      withKConfigEntry(withKConfigEntry(original, "ImageSave", "imageSaveLocation", value), "Save",
                       "defaultSaveLocation", value);
  // QSaveFile does not create parent folders. If this fails, the open below reports it.
  QDir().mkpath(configHome);
  QSaveFile out(path);
  // QSaveFile replaces the old file only at commit(), so a failed open or short write leaves the
  // previous settings in place.
  if (!out.open(QIODevice::WriteOnly) || out.write(updated) != updated.size() || !out.commit())
    return QCoreApplication::translate("ScreenshotDestination", "Cannot write %1.").arg(path);
  return std::nullopt;
}

std::optional<QString> ScreenshotDestination::writeFlameshot(const QString &configHome,
                                                             const QString &folder) const {
  const QString dir = QDir(configHome).filePath(QStringLiteral("flameshot"));
  if (!QDir().mkpath(dir))
    return QCoreApplication::translate("ScreenshotDestination", "Cannot create %1.").arg(dir);
  const QString path = QDir(dir).filePath(QStringLiteral("flameshot.ini"));
  QSettings settings(path, QSettings::IniFormat);
  // QSettings keeps top-level keys in "[General]", where Flameshot reads its own.
  settings.setValue(QStringLiteral("savePath"), folder);
  // setValue() only changes memory. The sync writes the file, so it has to come before the status
  // check for write errors to show up there.
  settings.sync();
  if (settings.status() != QSettings::NoError)
    return QCoreApplication::translate("ScreenshotDestination", "Cannot write %1.").arg(path);
  return std::nullopt;
}

} // namespace quorvane
