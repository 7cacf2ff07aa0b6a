#include "X11Windows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <memory>

#include <QCoreApplication>

namespace quorvane {

namespace {

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// One xcb connection with the EWMH atoms interned.
class Connection {
public:
  Connection() {
    const QByteArray name = X11Windows::displayName().toLocal8Bit();
    if (name.isEmpty()) {
      error_ =
          QCoreApplication::translate("X11Windows", "no X11 display is set (DISPLAY is empty)");
      return;
    }
    int screen = 0;
    conn_ = xcb_connect(name.constData(), &screen);
    if (!conn_ || xcb_connection_has_error(conn_)) {
      error_ = QCoreApplication::translate("X11Windows", "the X11 display %1 cannot be reached")
                   .arg(QString::fromLocal8Bit(name));
      return;
    }
    screenNumber_ = screen;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screen && it.rem; ++i)
      xcb_screen_next(&it);
    if (!it.rem) {
      error_ =
          QCoreApplication::translate("X11Windows", "the X11 display has no screen %1").arg(screen);
      return;
    }
    root_ = it.data->root;
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(conn_, &ewmh_);
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
    if (!ewmhReady_)
      error_ = QCoreApplication::translate("X11Windows", "the X11 display did not answer");
  }
  ~Connection() {
    if (ewmhReady_)
      xcb_ewmh_connection_wipe(&ewmh_);
    if (conn_)
      xcb_disconnect(conn_);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  bool ok() const { return ewmhReady_ && error_.isEmpty(); }
  const QString &error() const { return error_; }
  xcb_connection_t *conn() const { return conn_; }
  xcb_ewmh_connection_t *ewmh() { return &ewmh_; }
  xcb_window_t root() const { return root_; }
  int screenNumber() const { return screenNumber_; }

private:
  xcb_connection_t *conn_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhReady_ = false;
  xcb_window_t root_ = 0;
  int screenNumber_ = 0;
  QString error_;
};

QString title(Connection &c, xcb_window_t w) {
  xcb_ewmh_get_utf8_strings_reply_t utf8{};
  if (xcb_ewmh_get_wm_name_reply(c.ewmh(), xcb_ewmh_get_wm_name(c.ewmh(), w), &utf8, nullptr)) {
    QString text = QString::fromUtf8(utf8.strings, int(utf8.strings_len));
    xcb_ewmh_get_utf8_strings_reply_wipe(&utf8);
    if (!text.isEmpty())
      return text;
  }
  xcb_icccm_get_text_property_reply_t prop{};
  if (xcb_icccm_get_wm_name_reply(c.conn(), xcb_icccm_get_wm_name(c.conn(), w), &prop, nullptr)) {
    // STRING is Latin-1; COMPOUND_TEXT and UTF8_STRING are close enough to UTF-8 for a title.
    QString text = prop.encoding == XCB_ATOM_STRING
                       ? QString::fromLatin1(prop.name, int(prop.name_len))
                       : QString::fromUtf8(prop.name, int(prop.name_len));
    xcb_icccm_get_text_property_reply_wipe(&prop);
    return text;
  }
  return {};
}

int layer(Connection &c, xcb_window_t w) {
  xcb_ewmh_get_atoms_reply_t types{};
  if (!xcb_ewmh_get_wm_window_type_reply(c.ewmh(), xcb_ewmh_get_wm_window_type(c.ewmh(), w), &types,
                                         nullptr))
    return 0;
  int result = 0;
  for (uint32_t i = 0; i < types.atoms_len; ++i) {
    const xcb_atom_t t = types.atoms[i];
    if (t == c.ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP)
      result = -1;
    else if (t == c.ewmh()->_NET_WM_WINDOW_TYPE_DOCK)
      result = 20;
    else if (t == c.ewmh()->_NET_WM_WINDOW_TYPE_NOTIFICATION ||
             t == c.ewmh()->_NET_WM_WINDOW_TYPE_TOOLTIP ||
             t == c.ewmh()->_NET_WM_WINDOW_TYPE_POPUP_MENU ||
             t == c.ewmh()->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU)
      result = 25;
    if (result != 0)
      break;
  }
  xcb_ewmh_get_atoms_reply_wipe(&types);
  return result;
}

std::optional<X11WindowInfo> describe(Connection &c, xcb_window_t w) {
  Reply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c.conn(), xcb_get_window_attributes(c.conn(), w), nullptr));
  Reply<xcb_get_geometry_reply_t> geo(
      xcb_get_geometry_reply(c.conn(), xcb_get_geometry(c.conn(), w), nullptr));
  Reply<xcb_translate_coordinates_reply_t> pos(xcb_translate_coordinates_reply(
      c.conn(), xcb_translate_coordinates(c.conn(), w, c.root(), 0, 0), nullptr));
  if (!attrs || !geo || !pos)
    return std::nullopt; // gone between the list and the query

  X11WindowInfo info;
  info.windowID = w;
  info.frame = QRect(pos->dst_x, pos->dst_y, geo->width, geo->height);
  info.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  info.title = title(c, w);
  uint32_t pid = 0;
  if (xcb_ewmh_get_wm_pid_reply(c.ewmh(), xcb_ewmh_get_wm_pid(c.ewmh(), w), &pid, nullptr))
    info.processID = pid;
  xcb_icccm_get_wm_class_reply_t wmClass{};
  if (xcb_icccm_get_wm_class_reply(c.conn(), xcb_icccm_get_wm_class(c.conn(), w), &wmClass,
                                   nullptr)) {
    info.applicationName = QString::fromLocal8Bit(wmClass.class_name);
    xcb_icccm_get_wm_class_reply_wipe(&wmClass);
  }
  info.windowLayer = layer(c, w);
  return info;
}

} // namespace

QString X11Windows::displayName() {
  return qEnvironmentVariable("DISPLAY");
}

bool X11Windows::isAvailable(QString *reason) {
  const QByteArray name = displayName().toLocal8Bit();
  if (name.isEmpty()) {
    if (reason)
      *reason =
          QCoreApplication::translate("X11Windows", "no X11 display is set (DISPLAY is empty)");
    return false;
  }
  xcb_connection_t *conn = xcb_connect(name.constData(), nullptr);
  const bool ok = conn && !xcb_connection_has_error(conn);
  if (conn)
    xcb_disconnect(conn);
  if (!ok && reason)
    *reason = QCoreApplication::translate("X11Windows", "the X11 display %1 cannot be reached")
                  .arg(displayName());
  return ok;
}

std::optional<QList<X11WindowInfo>> X11Windows::stackingWindows(QString *error) {
  Connection c;
  if (!c.ok()) {
    if (error)
      *error = c.error();
    return std::nullopt;
  }
  xcb_ewmh_get_windows_reply_t list{};
  if (!xcb_ewmh_get_client_list_stacking_reply(
          c.ewmh(), xcb_ewmh_get_client_list_stacking(c.ewmh(), c.screenNumber()), &list,
          nullptr)) {
    if (error)
      *error =
          QCoreApplication::translate("X11Windows", "the window manager does not list its windows");
    return std::nullopt;
  }
  QList<X11WindowInfo> windows;
  for (uint32_t i = 0; i < list.windows_len; ++i) {
    if (auto info = describe(c, list.windows[i]))
      windows.append(*info);
  }
  xcb_ewmh_get_windows_reply_wipe(&list);
  return windows;
}

std::optional<X11WindowInfo> X11Windows::window(quint32 windowID) {
  Connection c;
  if (!c.ok() || windowID == 0)
    return std::nullopt;
  return describe(c, windowID);
}

bool X11Windows::hasCompositingManager() {
  const QByteArray name = displayName().toLocal8Bit();
  if (name.isEmpty())
    return false;
  int screen = 0;
  xcb_connection_t *conn = xcb_connect(name.constData(), &screen);
  bool owned = false;
  if (conn && !xcb_connection_has_error(conn)) {
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, uint16_t(atomName.size()), atomName.constData()), nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
      Reply<xcb_get_selection_owner_reply_t> owner(
          xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr));
      owned = owner && owner->owner != XCB_WINDOW_NONE;
    }
  }
  if (conn)
    xcb_disconnect(conn);
  return owned;
}

std::optional<QColor> X11Windows::systemTrayForeground() {
  const QByteArray name = displayName().toLocal8Bit();
  if (name.isEmpty())
    return std::nullopt;
  int screen = 0;
  xcb_connection_t *conn = xcb_connect(name.constData(), &screen);
  std::optional<QColor> colour;
  const auto atom = [conn](const QByteArray &atomName) -> xcb_atom_t {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, uint16_t(atomName.size()), atomName.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  };
  if (conn && !xcb_connection_has_error(conn)) {
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    const xcb_atom_t colours = atom("_NET_SYSTEM_TRAY_COLORS");
    Reply<xcb_get_selection_owner_reply_t> owner(
        selection == XCB_ATOM_NONE ? nullptr
                                   : xcb_get_selection_owner_reply(
                                         conn, xcb_get_selection_owner(conn, selection), nullptr));
    if (owner && owner->owner != XCB_WINDOW_NONE && colours != XCB_ATOM_NONE) {
      // Twelve CARDINALs, 16-bit red, green and blue of the foreground, error, warning and
      // success colours; the first three are the foreground's.
      Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
          conn, xcb_get_property(conn, 0, owner->owner, colours, XCB_ATOM_CARDINAL, 0, 12),
          nullptr));
      if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 12) {
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        colour = QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
      }
    }
  }
  if (conn)
    xcb_disconnect(conn);
  return colour;
}

} // namespace quorvane
