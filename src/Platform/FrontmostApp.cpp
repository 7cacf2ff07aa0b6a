#include "FrontmostApp.h"
#include "KeyFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>

namespace quorvane {

namespace {

constexpr qint64 kRescanIntervalMs = 60'000;
constexpr int kMaxTextLength = 256;

// Window properties are written by other programs: keep printable text of a sane length.
QString cleanText(const QByteArray &bytes) {
  QString text = QString::fromUtf8(bytes).left(kMaxTextLength);
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (!c.isNonCharacter() && c.category() != QChar::Other_Control)
      out.append(c);
  }
  return out.trimmed();
}

} // namespace

QStringList DesktopEntryIndex::defaultDirs() {
  return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

DesktopEntryIndex::DesktopEntryIndex(QStringList dirs, QString locale)
    : dirs_(std::move(dirs)), locale_(std::move(locale)) {}

std::optional<DesktopEntry> DesktopEntryIndex::parse(const QString &path, const QString &id,
                                                     const QString &locale) {
  const std::optional<KeyFile> file = KeyFile::load(path);
  const QString group = QStringLiteral("Desktop Entry");
  if (!file || file->boolean(group, QStringLiteral("Hidden")).value_or(false))
    return std::nullopt; // unreadable, or a deleted entry
  const std::optional<QString> name = file->localeString(group, QStringLiteral("Name"), locale);
  if (!name || name->trimmed().isEmpty())
    return std::nullopt;
  return DesktopEntry{
      id, name->trimmed(),
      file->string(group, QStringLiteral("StartupWMClass")).value_or(QString()).trimmed()};
}

void DesktopEntryIndex::scan() {
  entries_.clear();
  QSet<QString> seen;
  for (const QString &dir : dirs_) {
    QDir d(dir);
    const auto files = d.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QFileInfo &info : files) {
      const QString id = info.completeBaseName();
      if (seen.contains(id))
        continue; // an earlier folder overrides a later one
      seen.insert(id);
      if (auto entry = parse(info.filePath(), id, locale_))
        entries_.append(*entry);
    }
  }
  scannedAtMs_ = QDateTime::currentMSecsSinceEpoch();
}

std::optional<DesktopEntry> DesktopEntryIndex::find(const QString &wmInstance,
                                                    const QString &wmClass) {
  auto lookup = [&]() -> std::optional<DesktopEntry> {
    for (const auto &e : entries_) {
      if (!e.startupWMClass.isEmpty() &&
          (e.startupWMClass == wmClass || e.startupWMClass == wmInstance))
        return e;
    }
    for (const QString &key : {wmClass, wmInstance}) {
      if (key.isEmpty())
        continue;
      const QString lower = key.toLower();
      for (const auto &e : entries_) {
        const QString id = e.id.toLower();
        if (id == lower || id.endsWith(u'.' + lower))
          return e;
      }
    }
    return std::nullopt;
  };
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (scannedAtMs_ < 0)
    scan();
  if (auto found = lookup())
    return found;
  // Applications installed since the last scan.
  if (now - scannedAtMs_ > kRescanIntervalMs) {
    scan();
    return lookup();
  }
  return std::nullopt;
}

struct X11FrontmostApp::Connection {
  xcb_connection_t *conn = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t activeWindow = XCB_ATOM_NONE;

  Connection() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      return;
    int screenNumber = 0;
    conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn)) {
      xcb_disconnect(conn);
      conn = nullptr;
      return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
      xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(conn);
      conn = nullptr;
      return;
    }
    root = it.data->root;
    activeWindow = atom("_NET_ACTIVE_WINDOW");
  }
  ~Connection() {
    if (conn)
      xcb_disconnect(conn);
  }
  xcb_atom_t atom(const char *name) const {
    auto cookie = xcb_intern_atom(conn, 1, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(conn, cookie, nullptr);
    if (!reply)
      return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
  }
};

X11FrontmostApp::X11FrontmostApp() : connection_(std::make_unique<Connection>()) {}
X11FrontmostApp::~X11FrontmostApp() = default;

std::optional<FrontmostApplication> X11FrontmostApp::frontmost() {
  if (!connection_->conn || connection_->activeWindow == XCB_ATOM_NONE ||
      xcb_connection_has_error(connection_->conn))
    return std::nullopt;
  xcb_connection_t *conn = connection_->conn;
  auto cookie = xcb_get_property(conn, 0, connection_->root, connection_->activeWindow,
                                 XCB_ATOM_WINDOW, 0, 1);
  xcb_get_property_reply_t *reply = xcb_get_property_reply(conn, cookie, nullptr);
  if (!reply)
    return std::nullopt;
  xcb_window_t window = 0;
  if (reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
    window = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
  free(reply);
  if (window == 0)
    return std::nullopt;

  QString instance;
  QString className;
  xcb_icccm_get_wm_class_reply_t wmClass;
  if (xcb_icccm_get_wm_class_reply(conn, xcb_icccm_get_wm_class(conn, window), &wmClass, nullptr)) {
    instance = cleanText(QByteArray(wmClass.instance_name));
    className = cleanText(QByteArray(wmClass.class_name));
    xcb_icccm_get_wm_class_reply_wipe(&wmClass);
  }
  if (instance.isEmpty() && className.isEmpty()) {
    // No class: the owning process's command name is the best name there is.
    if (const auto pid = windowPid(window)) {
      QFile comm(QStringLiteral("/proc/%1/comm").arg(*pid));
      if (comm.open(QIODevice::ReadOnly))
        instance = cleanText(comm.read(64));
    }
    if (instance.isEmpty())
      return std::nullopt;
  }

  FrontmostApplication app;
  if (auto entry = desktopEntries_.find(instance, className)) {
    app.name = cleanText(entry->name.toUtf8());
    app.bundleIdentifier = entry->id;
  } else {
    app.name = className.isEmpty() ? instance : className;
  }
  return app;
}

std::optional<qint64> X11FrontmostApp::windowPid(unsigned window) {
  xcb_connection_t *conn = connection_->conn;
  const xcb_atom_t pidAtom = connection_->atom("_NET_WM_PID");
  if (pidAtom == XCB_ATOM_NONE)
    return std::nullopt;
  auto cookie = xcb_get_property(conn, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
  xcb_get_property_reply_t *reply = xcb_get_property_reply(conn, cookie, nullptr);
  if (!reply)
    return std::nullopt;
  std::optional<qint64> pid;
  if (reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) >= 4)
    pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
  free(reply);
  return pid;
}

std::unique_ptr<FrontmostAppProvider> makeFrontmostAppProvider() {
  return std::make_unique<X11FrontmostApp>();
}

} // namespace quorvane
