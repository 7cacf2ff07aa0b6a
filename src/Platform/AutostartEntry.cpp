#include "Platform/AutostartEntry.h"
#include "Platform/KeyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorvane::AutostartEntry {

QString defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/") + fileName;
}

QString execArgument(const QString &program) {
  QString quoted;
  for (const QChar c : program) {
    // Inside double quotes, these four are escaped with a backslash.
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
      quoted += u'\\';
    if (c == u'%')
      quoted += u'%'; // a literal percent sign is "%%" (field codes start with '%')
    quoted += c;
  }
  // The value is a string too, whose own escape rule doubles each backslash first-hand.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  return u'"' + quoted + u'"';
}

bool isEnabled(const QString &path) {
  const std::optional<KeyFile> entry = KeyFile::load(path);
  if (!entry)
    return false;
  // Hidden=true deletes the entry; GNOME's own switch turns it off while it stays.
  const QString group = QStringLiteral("Desktop Entry");
  return !entry->boolean(group, QStringLiteral("Hidden")).value_or(false) &&
         entry->boolean(group, QStringLiteral("X-GNOME-Autostart-enabled")).value_or(true);
}

Outcome enable(const QString &appName, const QString &program, const QString &path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    return {false, QCoreApplication::translate("AutostartEntry", "Cannot create the folder %1.")
                       .arg(QDir::toNativeSeparators(folder))};
  QString name = appName;
  name.replace(u'\n', u' ');
  const QByteArray text = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(name, execArgument(program))
                              .toUtf8();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    return {false, QCoreApplication::translate("AutostartEntry", "Cannot write %1: %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString())};
  return {true, {}};
}

Outcome disable(const QString &path) {
  QFile file(path);
  if (!file.exists() && !QFileInfo(path).isSymLink())
    return {true, {}};
  if (!file.remove())
    return {false, QCoreApplication::translate("AutostartEntry", "Cannot remove %1: %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString())};
  return {true, {}};
}

} // namespace quorvane::AutostartEntry
