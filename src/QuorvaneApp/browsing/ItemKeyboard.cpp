/*
 * Turns key presses in the item grid or list into selection moves and item actions. press() finds
 * the current position from the model's primary item, target() works out where an arrow leads, and
 * signals tell the view to follow, open an item or show its menu. The one piece of selection state
 * kept here is the anchor of a Shift range. press() returns true when it has used the key, and
 * false leaves the key to others.
 */
#include "QuorvaneApp/browsing/ItemKeyboard.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

ItemKeyboard::ItemKeyboard(QObject *parent) : QObject(parent) {
  wiring_.start();
}

void ItemKeyboard::setItems(ItemListModel *items) {
  if (items_ == items)
    return;
  items_ = items;
  // The anchor was set in the old list.
  anchor_.reset();
  emit itemsChanged();
}

void ItemKeyboard::setGrid(bool grid) {
  if (grid_ == grid)
    return;
  grid_ = grid;
  emit gridChanged();
}

int ItemKeyboard::gridRow(int index) const {
  if (!items_ || !grid_)
    return index;
  return items_->rows()->rowOf(index);
}

// Gives the index an arrow leads to, or -1 when there is nowhere to go: an empty list, or Left and
// Right in a plain list.
int ItemKeyboard::target(int from, int key) const {
  const int count = items_ ? items_->count() : 0;
  if (count == 0)
    return -1;
  if (from < 0)
    return 0; // the first arrow starts at the top
  int to = from;
  const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
  // Left and Right in the grid follow the item order, so they run on from the end of one row to
  // the start of the next.
  if (!grid_ || !vertical) {
    if (!grid_ && !vertical)
      return -1;
    to += (key == Qt::Key_Up || key == Qt::Key_Left) ? -1 : 1;
  } else {
    // The same column of the row above or below, or that row's last cell when it is shorter.
    const GridRowsModel *rows = items_->rows();
    const int row = gridRow(from);
    const int next = row + (key == Qt::Key_Up ? -1 : 1);
    // Up in the first row and Down in the last stay where they are.
    if (row < 0 || next < 0 || next >= rows->count())
      return from;
    const qsizetype column = rows->cells(row).indexOf(from);
    const QList<qsizetype> cells = rows->cells(next);
    // With cells 3, 4, 5 above 6, 7, Down from 5 is column 2, limited to column 1, and lands on 7.
    to = int(cells.value(std::min(column, cells.size() - 1)));
  }
  return std::clamp(to, 0, count - 1);
}

bool ItemKeyboard::press(int key, int modifiers) {
  AppModel *model = wiring_.appModel();
  if (!model || !items_)
    return false;
  const auto mods = Qt::KeyboardModifiers(modifiers);
  const QList<QUuid> ids = items_->ids();
  const std::optional<QUuid> primary = model->primarySelectedID();
  // A primary item that is not in this list counts as no position.
  const int current = primary ? int(ids.indexOf(*primary)) : -1;

  if (CommandKeys::opensItemMenu(key, modifiers)) {
    if (current < 0)
      return false;
    emit menuRequested(uuidString(*primary), current, gridRow(current));
    return true;
  }

  switch (key) {
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right: {
    const int to = target(current, key);
    // Up and Down in an empty list are still used up, while Left and Right in a plain list are
    // passed on.
    if (to < 0)
      return !grid_ && (key == Qt::Key_Left || key == Qt::Key_Right) ? false : true;
    const QUuid id = ids[to];
    if (mods & Qt::ShiftModifier) {
      // The anchor holds while it is listed and selected; otherwise the range starts from the
      // current item. With the anchor at 2 and the current item at 4, Shift+Down selects 2 to 5,
      // and Shift+Up then shrinks that to 2 to 4.
      if (!anchor_ || !ids.contains(*anchor_) || !model->isSelected(*anchor_))
        anchor_ = current >= 0 ? ids[current] : id;
      const int from = int(ids.indexOf(*anchor_));
      QList<QUuid> range = ids.mid(std::min(from, to), std::abs(to - from) + 1);
      model->setSelectedIDs(range, id);
    } else {
      anchor_ = id;
      model->setSelectedIDs({id}, id);
    }
    emit moved(to, gridRow(to));
    return true;
  }
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (!primary || current < 0)
      return false;
    emit openItem(uuidString(*primary));
    return true;
  case Qt::Key_Delete:
  case Qt::Key_Backspace: {
    const QList<QUuid> selected = model->selectedIDs();
    if (selected.isEmpty())
      return false;
    ItemDeletion::moveToRecentlyDeleted(wiring_.services(), model, selected);
    anchor_.reset();
    return true;
  }
  case Qt::Key_A:
    if (mods & Qt::ControlModifier) {
      model->setSelectedIDs(ids);
      return true;
    }
    // A without Ctrl goes on to the single letters below.
    break;
  case Qt::Key_C:
    if (CommandKeys::matches(QStringLiteral("copyImage"), key, mods) && primary &&
        wiring_.services()) {
      wiring_.services()->itemActions().copyImage(*primary);
      return true;
    }
    return false;
  case Qt::Key_Space:
    // Unlike Return, this works even when the primary item is not in the shown list.
    if (!primary)
      return false;
    // Space opens Quick Look and closes it again.
    model->setPreviewItemID(model->previewItemID() == primary ? std::nullopt : primary);
    return true;
  default:
    break;
  }

  // Single letters act on the selection as the inspector's buttons do; with Ctrl or Alt they
  // belong to the menus.
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  AppServices *services = wiring_.services();
  const QList<QUuid> selected = model->selectedIDs();
  if (!services || selected.isEmpty() || !primary)
    return false;
  if (key == Qt::Key_F) {
    services->itemActions().toggleFavorite(selected);
    return true;
  }
  if (key == Qt::Key_A) {
    // The primary item decides for the whole selection: if it is in the inbox, everything selected
    // is archived, otherwise everything moves to the inbox, including items already there.
    const QList<ScreenshotItem> found = services->items({*primary});
    if (!found.isEmpty() && found.first().inboxState() == InboxState::inbox)
      services->itemActions().archive(selected);
    else
      services->itemActions().moveToInbox(selected);
    return true;
  }
  return false;
}

} // namespace quorvane
