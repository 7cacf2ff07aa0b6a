/*
 * Answers a view's questions about the share service's open picker and carries the user's choice
 * back to the service. No copy of the picker is held here: each getter asks the service anew
 * behind isOpen(), so a closed picker yields an empty list, an empty rectangle and a default edge.
 * The one piece of state is askingFolder_, which hides the picker from the view while a folder
 * question runs. The service's pickerChanged and the changes made here both end in changed(), the
 * notify signal of every property.
 */
#include "QuorvaneApp/share/SharePickerModel.h"

#include "QuorvaneApp/services/AppServices.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace quorvane {

SharePickerModel::SharePickerModel(QObject *parent) : QObject(parent) {
  wiring_.start();
}

// Runs as the wiring's callback. changed() goes out even when there is no service, so that a view
// drops the picker it was showing.
void SharePickerModel::rewire() {
  if (ScreenshotShareService *service = sharing())
    wiring_.track(connect(service, &ScreenshotShareService::pickerChanged, this, [this] {
      // A new picker replaces one whose folder question is still open.
      askingFolder_ = false;
      emit changed();
    }));
  emit changed();
}

ScreenshotShareService *SharePickerModel::sharing() const {
  return wiring_.services() ? wiring_.services()->sharing() : nullptr;
}

bool SharePickerModel::isOpen() const {
  const ScreenshotShareService *service = sharing();
  // A picker whose folder question is running counts as closed, although the service still holds
  // it. The getters then return their empty values, and choose() and dismiss() do nothing.
  return service && service->currentPicker() && !askingFolder_;
}

QVariantList SharePickerModel::targets() const {
  QVariantList out;
  if (!isOpen())
    return out;
  // Neither pointer needs a check here, because isOpen() has just proved both.
  for (const auto &target : sharing()->currentPicker()->targets)
    out.append(QVariantMap{{QStringLiteral("target"), int(target.target)},
                           {QStringLiteral("title"), target.title},
                           {QStringLiteral("symbol"), target.symbol}});
  return out;
}

QRectF SharePickerModel::anchor() const {
  return isOpen() ? sharing()->currentPicker()->anchor : QRectF();
}

int SharePickerModel::edge() const {
  // A closed picker still needs a real edge, since position() casts this number back to Qt::Edge.
  return isOpen() ? int(sharing()->currentPicker()->edge) : int(Qt::BottomEdge);
}

QPointF SharePickerModel::placement(const QRectF &anchor, Qt::Edge edge, const QSizeF &popup,
                                    const QSizeF &window) {
  // On the preferred side when the picker fits there, else on the opposite side when it fits
  // there; either way kept inside the window below.
  const bool fitsBelow = anchor.bottom() + kGap + popup.height() <= window.height() - kGap;
  const bool fitsAbove = anchor.top() - kGap - popup.height() >= kGap;
  const bool fitsRight = anchor.right() + kGap + popup.width() <= window.width() - kGap;
  const bool fitsLeft = anchor.left() - kGap - popup.width() >= kGap;
  // When neither side has room the edge stays as asked; the clamping at the end then moves the
  // picker, which may cover its anchor.
  if (edge == Qt::BottomEdge && !fitsBelow && fitsAbove)
    edge = Qt::TopEdge;
  else if (edge == Qt::TopEdge && !fitsAbove && fitsBelow)
    edge = Qt::BottomEdge;
  else if (edge == Qt::RightEdge && !fitsRight && fitsLeft)
    edge = Qt::LeftEdge;
  else if (edge == Qt::LeftEdge && !fitsLeft && fitsRight)
    edge = Qt::RightEdge;
  QPointF at;
  switch (edge) {
  case Qt::TopEdge:
    at = {anchor.center().x() - popup.width() / 2, anchor.top() - kGap - popup.height()};
    break;
  case Qt::BottomEdge:
    at = {anchor.center().x() - popup.width() / 2, anchor.bottom() + kGap};
    break;
  case Qt::LeftEdge:
    at = {anchor.left() - kGap - popup.width(), anchor.top()};
    break;
  case Qt::RightEdge:
    at = {anchor.right() + kGap, anchor.top()};
    break;
  }
  // Never past the window's edges; a window smaller than the picker shows its top left.
  at.setX(std::max(kGap, std::min(at.x(), window.width() - kGap - popup.width())));
  // The outer max makes the top left win over the far edge: a popup 700 high in a window 600 high
  // gets min(y, -106), and max lifts that to 6.
  at.setY(std::max(kGap, std::min(at.y(), window.height() - kGap - popup.height())));
  return at;
}

QPointF SharePickerModel::position(const QSizeF &popup, const QSizeF &window) const {
  return placement(anchor(), Qt::Edge(edge()), popup, window);
}

void SharePickerModel::choose(int target) {
  ScreenshotShareService *service = sharing();
  if (!isOpen() || target < int(ScreenshotShareService::Target::copy) ||
      target > int(ScreenshotShareService::Target::saveCopies))
    return;
  const auto chosen = static_cast<ScreenshotShareService::Target>(target);
  // Without a folder chooser, saveCopies goes to the service at once and without a folder, like
  // the other targets.
  if (chosen != ScreenshotShareService::Target::saveCopies || !chooseFolder) {
    service->choose(chosen);
    return;
  }
  // The picker stays the service's until the folder is known; the view hides meanwhile.
  askingFolder_ = true;
  emit changed();
  QPointer<SharePickerModel> self(this);
  QPointer<ScreenshotShareService> guard(service);
  // The answer comes later, when the model or the service may be gone, or a newer picker may have
  // cleared askingFolder_; the answer is then dropped. A dialog left without a folder ends the
  // picker just as dismiss() does.
  chooseFolder().then(this, [self, guard](const std::optional<QString> &folder) {
    if (!self || !guard || !self->askingFolder_)
      return;
    self->askingFolder_ = false;
    if (folder)
      guard->choose(ScreenshotShareService::Target::saveCopies, *folder);
    else
      guard->choose(std::nullopt);
  });
}

void SharePickerModel::dismiss() {
  if (isOpen())
    sharing()->choose(std::nullopt);
}

} // namespace quorvane
