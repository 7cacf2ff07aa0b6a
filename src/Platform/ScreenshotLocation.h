#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

// A folder that one or more screenshot tools of this desktop save into.
struct ScreenshotToolFolder {
  QString folder;
  QStringList tools; // the tools' names as the user knows them; empty for the fallback
  // The tool makes the folder at its first capture, so it is watched before it exists.
  bool madeAtFirstCapture = false;
};

// Where new screenshots land on this desktop. Callers hold it through this interface so that
// tests can put any folder in its place.
class ScreenshotLocationSource {
public:
  virtual ~ScreenshotLocationSource() = default;
  // The folder the screenshot tool saves into; never empty.
  virtual QString current() const = 0;
  // The configured folder when a tool names one that is not an existing directory.
  virtual std::optional<QString> configuredButMissingPath() const = 0;
  // True when current() is a folder the tool makes itself at its first capture, so it is
  // worth watching before it exists.
  virtual bool currentIsMadeAtFirstCapture() const { return false; }
  // Every folder an installed tool saves into, current() first; one entry per folder.
  virtual QList<ScreenshotToolFolder> toolFolders() const {
    return {{current(), {}, currentIsMadeAtFirstCapture()}};
  }
  // File names (without their extension) that the tools give their captures beyond the
  // common "Screenshot…" names, as whole-name patterns.
  virtual QList<QRegularExpression> toolFileNamePatterns() const { return {}; }
  // The tools that save into `folder`.
  QStringList toolsSavingInto(const QString &folder) const;
};

// Reads the settings of the desktop's screenshot tool:
// - KDE (XDG_CURRENT_DESKTOP names KDE): Spectacle's "spectaclerc" in the config folder,
//   [ImageSave] imageSaveLocation, else [Save] defaultSaveLocation (file URLs or paths);
// - Flameshot's "flameshot/flameshot.ini", [General] savePath;
// - otherwise no folder is configured; the tool's default is, on GNOME, the XDG Pictures
//   folder's "Screenshots" subfolder in the user's language, whether or not it exists yet (GNOME
//   Shell makes it at the first capture); elsewhere the XDG_SCREENSHOTS_DIR folder when it
//   exists (grimshot and other tools of Wayland desktops save there), else the Pictures folder.
// Every installed tool is asked as well (toolFolders): GNOME Shell, gnome-screenshot,
// Spectacle, Flameshot, Xfce Screenshooter, ksnip, grim and grimshot, each with its own setting
// where it has one and the Pictures folder otherwise, so a folder stays watched while any tool
// saves there; "Pictures/Screenshots" (where several tools save by default) and the
// XDG_SCREENSHOTS_DIR folder are watched on every desktop.
// Setting values are data: a file URL becomes its path, only a leading "~" is expanded, nothing
// goes through a shell, and only an absolute existing directory is used.
class ScreenshotLocation : public ScreenshotLocationSource {
public:
  struct Environment {
    QString home;
    QString configHome; // XDG_CONFIG_HOME
    QString pictures;   // XDG Pictures folder, as Qt programs see it
    // The same as GLib programs see it (gnome-screenshot, Xfce Screenshooter): the home folder
    // where none is configured. Empty: as `pictures`.
    QString glibPictures;
    QString currentDesktop;
    // GNOME Shell's name for its screenshot folder in the user's language.
    QString gnomeScreenshotsName = QStringLiteral("Screenshots");
    // XDG_SCREENSHOTS_DIR as grimshot reads it: the environment's, else the one "user-dirs.dirs"
    // sets (only while XDG_PICTURES_DIR is not in the environment either). Empty: not set.
    QString screenshots;
    // GRIM_DEFAULT_DIR, where grim saves when given no file name. Empty: not set.
    QString grimDefault;
    // Whether a program is installed; none is without it.
    std::function<bool(const QString &program)> installed;
    static Environment fromSystem();
  };

  ScreenshotLocation() = default; // reads the process environment at every call
  explicit ScreenshotLocation(Environment environment) : environment_(std::move(environment)) {}

  QString current() const override;
  std::optional<QString> configuredButMissingPath() const override;
  bool currentIsMadeAtFirstCapture() const override; // GNOME's folder, nothing configured
  QList<ScreenshotToolFolder> toolFolders() const override;
  // Flameshot's "filenamePattern" (its default "%F_%H-%M") and ksnip's default name.
  QList<QRegularExpression> toolFileNamePatterns() const override;

  // The configured folder when it exists.
  std::optional<QString> configuredDirectory() const;
  // The first tool setting that names a folder, trimmed; absent when none does.
  std::optional<QString> configuredRawValue() const;
  // Where the tool saves when nothing is configured.
  QString defaultDirectory() const;

  // A setting value as a path: "file:" URLs become local paths and a leading "~" or "~/" the
  // home folder; nothing else is interpreted. Empty when the value names no local path.
  static QString expandedPath(const QString &rawValue, const QString &home);
  // The expanded value when it is an absolute path to an existing directory.
  static std::optional<QString> directory(const QString &rawValue, const QString &home);
  // "Screenshots" as GNOME Shell translates it for the current locale (its gettext domain),
  // "Screenshots" where the shell's translations are not installed. Never a path.
  static QString gnomeScreenshotsFolderName();
  // The names a strftime pattern produces, as Flameshot writes them: "/" and ":" replaced, and
  // a number added when the name is taken. Invalid for a pattern without any field.
  static QRegularExpression strftimeNamePattern(const QString &pattern);
  static inline const QString flameshotDefaultPattern = QStringLiteral("%F_%H-%M");

private:
  Environment environment() const;
  std::optional<Environment> environment_;
};

} // namespace quorvane
