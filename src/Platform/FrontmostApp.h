#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The application in front at this moment: its display name and its desktop-file id (the
// identifier users exclude applications by). Strings come from other processes; they are data.
struct FrontmostApplication {
  std::optional<QString> name;
  std::optional<QString> bundleIdentifier;
  bool operator==(const FrontmostApplication &) const = default;
};

class FrontmostAppProvider {
public:
  virtual ~FrontmostAppProvider() = default;
  // Absent when the session gives no answer (no X server, no window manager, Wayland).
  virtual std::optional<FrontmostApplication> frontmost() = 0;
};

// One entry of the installed desktop files, as far as we need it.
struct DesktopEntry {
  QString id; // file name without ".desktop"
  QString name;
  QString startupWMClass;
};

// Finds the desktop entry of a window class: StartupWMClass first, then the file name.
class DesktopEntryIndex {
public:
  // dirs: the "applications" folders to scan, most important first. locale: the language of
  // the names ("sr_RS@latin"); empty for the session's languages.
  explicit DesktopEntryIndex(QStringList dirs = defaultDirs(), QString locale = {});
  std::optional<DesktopEntry> find(const QString &wmInstance, const QString &wmClass);
  static QStringList defaultDirs();
  // The entry's name in `locale`, its window class; absent for a hidden or nameless entry.
  static std::optional<DesktopEntry> parse(const QString &path, const QString &id,
                                           const QString &locale = {});

private:
  void scan();
  QStringList dirs_;
  QString locale_;
  QList<DesktopEntry> entries_;
  qint64 scannedAtMs_ = -1;
};

// X11: the root window's _NET_ACTIVE_WINDOW, then WM_CLASS of that window.
class X11FrontmostApp : public FrontmostAppProvider {
public:
  X11FrontmostApp();
  ~X11FrontmostApp() override;
  std::optional<FrontmostApplication> frontmost() override;

private:
  std::optional<qint64> windowPid(unsigned window);
  struct Connection;
  std::unique_ptr<Connection> connection_;
  DesktopEntryIndex desktopEntries_;
};

// sway (Wayland): the focused window of the tree its IPC socket ($SWAYSOCK) gives, a Wayland
// window by its app_id, an XWayland one by its X11 class. Asked afresh at every call; a socket
// that does not answer within a short time is no answer.
class SwayFrontmostApp : public FrontmostAppProvider {
public:
  explicit SwayFrontmostApp(QString socketPath,
                            DesktopEntryIndex desktopEntries = DesktopEntryIndex());
  std::optional<FrontmostApplication> frontmost() override;
  // The focused window of a GET_TREE reply; absent when none is focused.
  std::optional<FrontmostApplication> frontmostIn(const QByteArray &treeJson);
  static constexpr int replyTimeoutMs = 250;

private:
  QString socketPath_;
  DesktopEntryIndex desktopEntries_;
};

// The provider for this session: sway's IPC where $SWAYSOCK names a socket, else X11's active
// window (XWayland's on other Wayland desktops, whose own windows then give no answer).
std::unique_ptr<FrontmostAppProvider> makeFrontmostAppProvider();

} // namespace quorvane
