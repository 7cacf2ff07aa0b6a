#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <filesystem>
#include <vector>

namespace quorvane::test {

namespace {
const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                  "XDG_RUNTIME_DIR"};

// The config folders of the homes alive now, innermost last.
std::vector<QString> &configStack() {
  static std::vector<QString> stack;
  return stack;
}

// QSettings reads the config folder from the environment once per process and keeps it: without
// this, every later test's settings would go to the first test's home, shared between tests and
// written again after that home was removed.
void pointSettingsAt(const QString &folder) {
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, folder);
}

// Settings written once no home is left have nowhere to go, and never to the real user's: no
// folder can be made under a device file.
const QString kNoHome = QStringLiteral("/dev/null/settings-after-teardown");
} // namespace

TempHome::TempHome() {
  if (!dir_.isValid())
    throw std::runtime_error("cannot create a temporary folder");
  for (const char *name : kVariables) {
    saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
  }
  QDir root(dir_.path());
  for (const char *sub : {"home", "data", "cache", "config", "runtime", "home/Desktop"})
    root.mkpath(sub);
  QFile::setPermissions(root.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", root.filePath("home").toUtf8());
  qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", root.filePath("runtime").toUtf8());
  configStack().push_back(configHome());
  pointSettingsAt(configHome());
}

TempHome::~TempHome() {
  for (const auto &[name, value] : saved_) {
    if (value)
      qputenv(name.constData(), *value);
    else
      qunsetenv(name.constData());
  }
  auto &stack = configStack();
  std::erase(stack, configHome());
  pointSettingsAt(stack.empty() ? kNoHome : stack.back());
  // A file whose name is no valid text (as some tests make) is out of QDir's reach, and would
  // keep the folder: remove it by the bytes of the names.
  std::error_code ignored;
  std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
}

QString TempHome::home() const {
  return QDir(dir_.path()).filePath("home");
}
QString TempHome::dataHome() const {
  return QDir(dir_.path()).filePath("data");
}
QString TempHome::cacheHome() const {
  return QDir(dir_.path()).filePath("cache");
}
QString TempHome::configHome() const {
  return QDir(dir_.path()).filePath("config");
}
QString TempHome::path(const QString &relative) const {
  return QDir(dir_.path()).filePath(relative);
}

} // namespace quorvane::test
