#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// The one table of the app's commands and their keys. The menus, the shortcuts and every text
// that names a key read it, so a tooltip never names another key than the menu.
class CommandKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  struct Entry {
    QString id;
    QString sequence; // portable QKeySequence text
  };

  explicit CommandKeys(QObject *parent = nullptr) : QObject(parent) {}

  static const QList<Entry> &table();
  // The portable sequence of a command ("Ctrl+Shift+L"); empty when it has none.
  Q_INVOKABLE static QString sequence(const QString &id);
  // The key as this desktop writes it in menus and texts; empty when none.
  Q_INVOKABLE static QString text(const QString &id);
  // "Title (Key)", or the title alone when the command has no key.
  Q_INVOKABLE static QString withKey(const QString &title, const QString &id);
  // Whether a key press is the command's key.
  static bool matches(const QString &id, int key, Qt::KeyboardModifiers modifiers);
  // Whether a key press asks for the context menu of what has the focus: the Menu key, or the
  // item menu's command key.
  Q_INVOKABLE static bool opensItemMenu(int key, int modifiers);
};

} // namespace quorvane
