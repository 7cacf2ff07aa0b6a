#pragma once

#include "ScreenshotLocation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

namespace quorvane {

// Points the screenshot tools at another folder, where a tool has a setting for it: Spectacle
// and Flameshot, each when it is installed or configured. GNOME Shell, gnome-screenshot and the
// others keep saving where they do; their folders stay watched.
class ScreenshotDestination {
public:
  enum class Tool { spectacle, flameshot };

  ScreenshotDestination() = default; // reads the process environment at every call
  explicit ScreenshotDestination(ScreenshotLocation::Environment environment)
      : environment_(std::move(environment)) {}

  // Every tool whose setting we can write, the desktop's own first.
  QList<Tool> redirectableTools() const;
  std::optional<Tool> redirectableTool() const;
  bool canRedirect() const { return redirectableTool().has_value(); }
  static QString toolName(Tool tool);
  // "Spectacle", "Spectacle and Flameshot".
  static QString toolNames(const QStringList &names);

  // Writes `folder` (an absolute path) into each tool's settings, keeping everything else in
  // the files. Returns the reason on failure; nothing runs through a shell.
  std::optional<QString> redirect(const QString &folder) const;

  // Lets tests say which programs are installed.
  void setExecutableFinder(std::function<bool(const QString &)> finder) {
    finder_ = std::move(finder);
  }

private:
  ScreenshotLocation::Environment environment() const;
  bool installed(const QString &program) const;
  std::optional<QString> writeSpectacle(const QString &configHome, const QString &folder) const;
  std::optional<QString> writeFlameshot(const QString &configHome, const QString &folder) const;

  std::optional<ScreenshotLocation::Environment> environment_;
  std::function<bool(const QString &)> finder_;
};

} // namespace quorvane
