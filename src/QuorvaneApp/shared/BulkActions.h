#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;
class AppModel;

// The bar of bulk actions shown while selection mode is on, and the list's primary-item rule.
class BulkActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quorvane::ItemListModel *items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
  Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY stateChanged)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY stateChanged)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY stateChanged)
  Q_PROPERTY(bool archiveEnabled READ archiveEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool stackEnabled READ stackEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool deleteEnabled READ deleteEnabled NOTIFY stateChanged)

public:
  // The delete confirmation's text for a retention of `days`.
  static QString confirmMessageFor(int days);

  // What the bar shows for a selection of n ids.
  struct State {
    QString countText;
    QString deleteLabel;
    QString confirmTitle;
    bool archiveEnabled = false;
    bool stackEnabled = false;
    bool deleteEnabled = false;
  };
  static State stateFor(qsizetype selected);

  // What the bulk bars do with the selection, shared by the main window and the docked panel.
  // Archive and delete end the selection also without services; a stack only when one is made.
  static void archiveSelection(AppModel &model, AppServices *services);
  static void deleteSelection(AppModel &model, AppServices *services);
  // True when a stack was asked for. Once it is made (on a busy store later) the selection ends
  // and `made` follows, unless the user changed the selection meanwhile; a refused stack leaves
  // the selection as it was.
  static bool stackSelection(AppModel &model, AppServices *services,
                             std::function<void(AppModel &)> made = {});
  // The Select / Done button of both: Select enters selection mode with an empty
  // multi-selection (the primary item stays); Done clears the selection and leaves selection
  // mode.
  static void pressSelectDone(AppModel &model);

  // The primary item after the list's selection became `selected`: kept while still selected,
  // else the first selected; an empty selection leaves it as it was.
  static std::optional<QUuid> primaryAfterListChange(const QList<QUuid> &selected,
                                                     const std::optional<QUuid> &primary);

  explicit BulkActions(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  ItemListModel *items() const { return items_; }
  void setItems(ItemListModel *items);

  QString countText() const { return state().countText; }
  QString deleteLabel() const { return state().deleteLabel; }
  QString confirmTitle() const { return state().confirmTitle; }
  // Counted from the retention setting, as Recently Deleted counts.
  QString confirmMessage() const;
  bool archiveEnabled() const { return state().archiveEnabled; }
  bool stackEnabled() const { return state().stackEnabled; }
  bool deleteEnabled() const { return state().deleteEnabled; }

  // The selection becomes exactly the ids the list shows now.
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE void archive();
  // True when a stack was made (the caller then shows Stacks).
  Q_INVOKABLE bool stack();
  Q_INVOKABLE void deleteSelected();
  // List mode: a click with modifiers on a row (Ctrl toggles, Shift extends from the primary).
  Q_INVOKABLE void listClick(const QString &id, int modifiers);

signals:
  void itemsChanged();
  void stateChanged();

private:
  void rewire();
  State state() const;
  void setListSelection(const QList<QUuid> &ids);

  QPointer<ItemListModel> items_;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
