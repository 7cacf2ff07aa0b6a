/*
 * Presents a StatusNotifierItem to trays over D-Bus and defines the structures its icon and tool
 * tip travel in. Property reads are answered from the item's current title and icon or from
 * constants, with no copy kept here. Calls from the tray go the other way, into the item's
 * activate(). The property, slot and signal names are the D-Bus names trays use, so renaming one
 * breaks the interface.
 */
#pragma once

#include "QuorvaneApp/tray/StatusNotifierItem.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

// One picture of an icon as the protocol carries it: width, height, ARGB32 in network order.
struct StatusNotifierPixmap {
  int width = 0;
  int height = 0;
  // Holds width * height * 4 bytes, row after row without padding.
  QByteArray argb;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;
// The tool tip: icon name, icon pictures, title, text.
struct StatusNotifierToolTip {
  QString iconName;
  StatusNotifierPixmaps pixmaps;
  QString title;
  QString text;
};
// A QList of a declared type is known to the meta-type system by itself, so StatusNotifierPixmaps
// needs no line here.
Q_DECLARE_METATYPE(StatusNotifierPixmap)
Q_DECLARE_METATYPE(StatusNotifierToolTip)

QDBusArgument &operator<<(QDBusArgument &out, const StatusNotifierPixmap &pixmap);
// The operators stay in the global namespace beside their types, where argument-dependent lookup
// finds them from inside Qt's templates.
const QDBusArgument &operator>>(const QDBusArgument &in, StatusNotifierPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &out, const StatusNotifierToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &in, StatusNotifierToolTip &tip);

namespace quorvane {

// The icon's pictures at the sizes trays draw, ARGB32 in network byte order.
StatusNotifierPixmaps statusNotifierPixmaps(const QIcon &icon);

// org.kde.StatusNotifierItem as trays read it.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ emptyName)
  Q_PROPERTY(StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ emptyName)
  Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
  // The item is both parent and target: the adaptor is deleted with it, so item_ needs no null
  // check. Linking signal to signal passes each icon change on to the bus.
  explicit StatusNotifierItemAdaptor(StatusNotifierItem *item)
      : QDBusAbstractAdaptor(item), item_(item) {
    connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
  }

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return BrandConfig::bundleIdentifier; }
  QString title() const { return item_->title(); }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  // Empty icon names leave the pixmaps as the icon's one source.
  QString emptyName() const { return {}; }
  // Rendered anew at each read, in all sizes, so it cannot lag behind setIcon().
  StatusNotifierPixmaps iconPixmap() const { return statusNotifierPixmaps(item_->icon()); }
  StatusNotifierPixmaps noPixmaps() const { return {}; }
  // Filled by position: icon name, pictures, title, text. Only the title is set.
  StatusNotifierToolTip toolTip() const { return {{}, {}, item_->title(), {}}; }
  // No menu of its own: every click opens the popover, which is the menu.
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public slots:
  // The three kinds of click do the same thing, each passing on the tray's coordinates.
  void Activate(int x, int y) { item_->activate(x, y); }
  void SecondaryActivate(int x, int y) { item_->activate(x, y); }
  void ContextMenu(int x, int y) { item_->activate(x, y); }
  // Accepted and ignored, so a scrolling tray gets a normal reply instead of an unknown-method
  // error.
  void Scroll(int, const QString &) {}

signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString &status);

private:
  StatusNotifierItem *item_;
};

} // namespace quorvane
