#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/PersistenceStack.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

namespace quorvane {

// The item context menu shared by every item cell: which entries show for the clicked item,
// which items an action reaches, and the actions themselves.
class ContextMenuModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

public:
  // What the entries depend on, read from the clicked item when the menu is built.
  struct Facts {
    bool hasServices = false;
    bool archived = false;
    bool favorite = false;
    bool anyProject = false; // a project that is not archived exists
    bool hasText = false;    // recognised text that is not empty
    bool aiConfigured = false;
    bool inStack = false;
  };

  // Entry keys top to bottom; "-" is a separator. Without services there are none.
  static QStringList entryKeys(const Facts &facts);
  static QString label(const QString &key);

  // An action reaches the whole selection when the clicked item is one of two or more
  // selected items; otherwise the clicked item alone.
  static QList<QUuid> targets(const QUuid &clicked, const QList<QUuid> &selected);

  explicit ContextMenuModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  // Builds the menu for the item: a list of {key, label} maps; "addToProject" and
  // "setCategory" carry `children` of {id, name, checked}; "share" carries the
  // share targets as children, or enabled false when nothing can be shared.
  Q_INVOKABLE QVariantList entries(const QString &itemId);
  // Runs one entry, with the id of the chosen project or category ("" for None).
  Q_INVOKABLE void trigger(const QString &itemId, const QString &key, const QString &argument = {});

  // AI cataloguing; while unset, the hub's: whether AI is set up as last read (again each time
  // a menu is built), and an interactive run.
  std::function<bool()> aiIsConfigured;
  std::function<void(const QList<QUuid> &)> enhanceWithAI;

  // The card's trash button: to Recently Deleted without asking (when the services run), and
  // out of the selection either way.
  Q_INVOKABLE void moveToTrash(const QString &itemId);

  // The facts of an item as read from the store now.
  Facts factsFor(const QUuid &id) const;

private:
  void rewire();
  void refreshAIConfigured();
  // Tells the user an action failed; the sentence has a %1 for the reason.
  void fail(const QString &sentence, const std::exception &error) const;

  bool aiConfigured_ = false;
  // The menu reads the application's objects when it is built; a new hub is asked whether AI
  // is set up.
  AppWiring wiring_{[this] { rewire(); }};
  QList<QUuid> builtTargets_;
  QUuid builtFor_;
};

} // namespace quorvane
