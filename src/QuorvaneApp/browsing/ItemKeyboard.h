#pragma once

#include "QuorvaneApp/shared/ItemListModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// The keys of a list or grid of items, as a desktop list has them: arrows move the selection
// (Shift extends it from where it started), Return opens, Delete moves to Recently Deleted,
// Ctrl+A selects everything shown; and the keys the views name: Space for Quick Look, F to
// favourite, A to archive (or back to the Inbox), Ctrl+C to copy the image; Shift+F10 and the
// Menu key open the chosen item's context menu.
class ItemKeyboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quorvane::ItemListModel *items READ items WRITE setItems NOTIFY itemsChanged)
  // A grid moves left and right, and up and down by its rows; a list only up and down.
  Q_PROPERTY(bool grid READ grid WRITE setGrid NOTIFY gridChanged)

public:
  explicit ItemKeyboard(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  ItemListModel *items() const { return items_; }
  void setItems(ItemListModel *items);
  bool grid() const { return grid_; }
  void setGrid(bool grid);

  // True when the key was used.
  Q_INVOKABLE bool press(int key, int modifiers);

signals:
  void itemsChanged();
  void gridChanged();
  void openItem(const QString &itemId);
  // The selection moved to the item at `index` of the list, drawn in grid row `row`.
  void moved(int index, int row);
  // The context menu of the item at `index` (grid row `row`) was asked for from the keyboard.
  void menuRequested(const QString &itemId, int index, int row);

private:
  // The position the arrow leads to from `from` (-1: none yet), or -1.
  int target(int from, int key) const;
  int gridRow(int index) const;

  QPointer<ItemListModel> items_;
  bool grid_ = false;
  std::optional<QUuid> anchor_;
  // Reads the application's objects at each key.
  AppWiring wiring_{nullptr};
};

} // namespace quorvane
