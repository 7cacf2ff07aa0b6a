/*
 * Answers which application is in front, either by asking the X server or by searching sway's
 * window tree. Both ways gather an instance and a class string, fall back to the process's command
 * name from /proc when both are empty, and pass them to a DesktopEntryIndex, which turns them into
 * a display name and a desktop-file id. The index reads the desktop files at its first lookup and
 * keeps them in memory. A window that matches no entry is still reported, by class or instance,
 * with the id left absent.
 */
#include "FrontmostApp.h"
#include "KeyFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSet>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <cstring>

namespace quorvane {

namespace {

constexpr qint64 kRescanIntervalMs = 60'000;
constexpr int kMaxTextLength = 256;

// Window properties are written by other programs: keep printable text of a sane length.
QString cleanText(const QByteArray &bytes) {
  // The cut comes before the filter, so the loop below runs over at most 256 UTF-16 units however
  // long the property is.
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
  // A missing Hidden key, or one that is neither true nor false, counts as not hidden.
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
      // Only the last suffix goes: "org.gnome.Nautilus.desktop" gives the id "org.gnome.Nautilus".
      const QString id = info.completeBaseName();
      if (seen.contains(id))
        continue; // an earlier folder overrides a later one
      // The id is recorded before parsing, so an entry that is hidden or nameless in an earlier
      // folder still masks its namesake in later ones. Recording only parsed entries would bring a
      // deleted application back.
      seen.insert(id);
      if (auto entry = parse(info.filePath(), id, locale_))
        entries_.append(*entry);
    }
  }
  scannedAtMs_ = QDateTime::currentMSecsSinceEpoch();
}

std::optional<DesktopEntry> DesktopEntryIndex::find(const QString &wmInstance,
                                                    const QString &wmClass) {
  // The declared window class is compared exactly, over all entries, before any file name is
  // tried. The result is a copy, so a later scan() that clears entries_ does not affect it.
  auto lookup = [&]() -> std::optional<DesktopEntry> {
    for (const auto &e : entries_) {
      if (!e.startupWMClass.isEmpty() &&
          (e.startupWMClass == wmClass || e.startupWMClass == wmInstance))
        return e;
    }
    // The class is tried against every entry before the instance, as the second choice.
    for (const QString &key : {wmClass, wmInstance}) {
      if (key.isEmpty())
        continue;
      const QString lower = key.toLower();
      for (const auto &e : entries_) {
        const QString id = e.id.toLower();
        // The class "Nautilus" finds "org.gnome.Nautilus" through the ending ".nautilus". The dot
        // makes the match cover a whole last component, so "code" does not match "xcode".
        if (id == lower || id.endsWith(u'.' + lower))
          return e;
      }
    }
    return std::nullopt;
  };
  // Taken before the first scan, so that a miss right after it sees no elapsed time and does not
  // scan a second time.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (scannedAtMs_ < 0)
    scan();
  if (auto found = lookup())
    return found;
  // Applications installed since the last scan.
  if (now - scannedAtMs_ > kRescanIntervalMs) {
    // A miss rereads the folders only when the last scan is over a minute old; otherwise a window
    // without a desktop entry would cost a full scan at every call.
    scan();
    return lookup();
  }
  return std::nullopt;
}

// Owns the X connection for the provider's lifetime. A null conn means that there is no usable
// display, and frontmost() then gives no answer.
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
      // xcb_connect returns an object even when it fails, and that object has to be released as
      // well.
      xcb_disconnect(conn);
      conn = nullptr;
      return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // DISPLAY may name a screen: ":0.1" gives screenNumber 1 and takes one step. The iterator runs
    // out when the server has fewer screens than that.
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
    // The 1 asks for existing atoms only: a name that no client has interned gives XCB_ATOM_NONE,
    // which the callers test for.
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
// Defined here because unique_ptr needs the complete Connection type to delete it, and the header
// only declares it.
X11FrontmostApp::~X11FrontmostApp() = default;

std::optional<FrontmostApplication> X11FrontmostApp::frontmost() {
  // The error state is tested at each call, since the server can go away after a successful
  // connect.
  if (!connection_->conn || connection_->activeWindow == XCB_ATOM_NONE ||
      xcb_connection_has_error(connection_->conn))
    return std::nullopt;
  xcb_connection_t *conn = connection_->conn;
  // Reads one 32-bit unit from offset 0, which is a single window id.
  auto cookie = xcb_get_property(conn, 0, connection_->root, connection_->activeWindow,
                                 XCB_ATOM_WINDOW, 0, 1);
  xcb_get_property_reply_t *reply = xcb_get_property_reply(conn, cookie, nullptr);
  if (!reply)
    return std::nullopt;
  xcb_window_t window = 0;
  // An unset property comes back with another type and no data, so both are checked before the
  // value is read. An id of 0 means that no window is active.
  if (reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
    window = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
  free(reply);
  if (window == 0)
    return std::nullopt;

  QString instance;
  QString className;
  xcb_icccm_get_wm_class_reply_t wmClass;
  if (xcb_icccm_get_wm_class_reply(conn, xcb_icccm_get_wm_class(conn, window), &wmClass, nullptr)) {
    // The names point into the reply, so they are copied into strings before the wipe frees it.
    instance = cleanText(QByteArray(wmClass.instance_name));
    className = cleanText(QByteArray(wmClass.class_name));
    xcb_icccm_get_wm_class_reply_wipe(&wmClass);
  }
  if (instance.isEmpty() && className.isEmpty()) {
    // No class: the owning process's command name is the best name there is.
    if (const auto pid = windowPid(window)) {
      // The kernel ends this name with a newline, which cleanText drops: "firefox\n" becomes
      // "firefox".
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

// Gives the process id that the window's property holds, absent when the atom, the property or the
// expected type is missing.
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

SwayFrontmostApp::SwayFrontmostApp(QString socketPath, DesktopEntryIndex desktopEntries)
    : socketPath_(std::move(socketPath)), desktopEntries_(std::move(desktopEntries)) {}

namespace {

// One i3-ipc exchange: "i3-ipc", the payload's length and the message type (native byte
// order), the payload; the reply has the same shape.
std::optional<QByteArray> swayRequest(const QString &path, quint32 type, int timeoutMs) {
  // Each request opens its own connection, which closes when the function returns.
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs))
    return std::nullopt;
  static const QByteArray magic = QByteArrayLiteral("i3-ipc");
  QByteArray request = magic;
  // The length is 0 because these requests carry no payload.
  const quint32 header[2] = {0, type};
  request.append(reinterpret_cast<const char *>(header), sizeof header);
  socket.write(request);
  if (!socket.waitForBytesWritten(timeoutMs))
    return std::nullopt;
  // One clock covers the whole reply, so data arriving in small pieces cannot extend the wait.
  // Connecting and writing each have their own limit, so with 250 ms a call can last about 750 ms.
  QElapsedTimer clock;
  clock.start();
  QByteArray reply;
  const qsizetype headerSize = magic.size() + qsizetype(sizeof header);
  // First only the 14 header bytes are wanted (6 of magic, 8 of fields). Once they are in, the
  // target grows by the payload length: 1000 bytes of JSON make it 1014. An empty payload leaves
  // it at 14 and the loop ends.
  qsizetype wanted = headerSize;
  while (reply.size() < wanted) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0 || (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(left))))
      return std::nullopt;
    reply += socket.read(wanted - reply.size());
    if (reply.size() == headerSize && wanted == headerSize) {
      if (!reply.startsWith(magic))
        return std::nullopt;
      // Copied rather than cast, since the fields start at byte 6 and may be misaligned for a
      // quint32.
      quint32 fields[2];
      std::memcpy(fields, reply.constData() + magic.size(), sizeof fields);
      // A tree of a few thousand windows is well under this.
      if (fields[1] != type || fields[0] > 64u * 1024 * 1024)
        return std::nullopt;
      wanted = headerSize + qsizetype(fields[0]);
    }
  }
  return reply.mid(headerSize);
}

// Searches depth first and returns the first focused node, a parent before its children and tiled
// children before floating ones.
std::optional<QJsonObject> focusedNode(const QJsonObject &node) {
  if (node.value(QStringLiteral("focused")).toBool())
    return node;
  for (const QString &children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
    for (const QJsonValue &child : node.value(children).toArray())
      if (auto found = focusedNode(child.toObject()))
        return found;
  return std::nullopt;
}

} // namespace

std::optional<FrontmostApplication> SwayFrontmostApp::frontmost() {
  constexpr quint32 getTree = 4;
  const std::optional<QByteArray> tree = swayRequest(socketPath_, getTree, replyTimeoutMs);
  if (!tree)
    return std::nullopt;
  return frontmostIn(*tree);
}

std::optional<FrontmostApplication> SwayFrontmostApp::frontmostIn(const QByteArray &treeJson) {
  // Text that is not valid JSON gives an empty object, in which no node is focused.
  const std::optional<QJsonObject> node = focusedNode(QJsonDocument::fromJson(treeJson).object());
  // A focused workspace or output is no window.
  if (!node || !node->contains(QStringLiteral("pid")))
    return std::nullopt;
  QString instance = cleanText(node->value(QStringLiteral("app_id")).toString().toUtf8());
  QString className = instance;
  const QJsonObject x11 = node->value(QStringLiteral("window_properties")).toObject();
  // An XWayland window has no app_id, so its X11 instance and class are used. For a native window
  // the app_id serves as both.
  if (instance.isEmpty()) {
    instance = cleanText(x11.value(QStringLiteral("instance")).toString().toUtf8());
    className = cleanText(x11.value(QStringLiteral("class")).toString().toUtf8());
  }
  if (instance.isEmpty() && className.isEmpty()) {
    const qint64 pid = node->value(QStringLiteral("pid")).toInteger();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid > 0 && comm.open(QIODevice::ReadOnly))
      instance = cleanText(comm.read(64));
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

std::unique_ptr<FrontmostAppProvider> makeFrontmostAppProvider() {
  const QString sway = qEnvironmentVariable("SWAYSOCK");
  // A variable left over from a sway session that has ended names no existing file, and X11 is
  // used instead.
  if (!sway.isEmpty() && QFileInfo(sway).exists())
    return std::make_unique<SwayFrontmostApp>(sway);
  return std::make_unique<X11FrontmostApp>();
}

} // namespace quorvane
