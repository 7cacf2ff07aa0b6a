/*
 * Offers the selection kept by the app model as a count and texts for QML, and passes the selected
 * items to the sharing service when the picker is asked for.
 */
#include "QuorvaneApp/shared/ShareButtonState.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"

namespace quorvane {

ShareButtonState::ShareButtonState(QObject *parent) : QObject(parent) {
  wiring_.start();
}

void ShareButtonState::rewire() {
  if (AppModel *model = wiring_.appModel())
    wiring_.track(connect(model, &AppModel::selectedIDsChanged, this, &ShareButtonState::changed));
  // Sent without a model too: the count is then 0, and bound texts must drop the old number.
  emit changed();
}

QString ShareButtonState::helpTextFor(int count) {
  if (count <= 0)
    return tr("Select screenshots to share");
  // The %n takes count, which also selects the plural form in a translation.
  return tr("Share %n screenshots", nullptr, count);
}

QString ShareButtonState::accessibleValueFor(int count) {
  return count > 0 ? tr("%1 selected").arg(count) : tr("No screenshots selected");
}

int ShareButtonState::count() const {
  return wiring_.appModel() ? int(wiring_.appModel()->selectedIDs().size()) : 0;
}

void ShareButtonState::share(const QRectF &frame) {
  AppModel *model = wiring_.appModel();
  AppServices *services = wiring_.services();
  if (!model || !services || !services->sharing() || count() == 0)
    return;
  const QList<ScreenshotItem> items = services->items(model->selectedIDs());
  services->sharing()->presentPicker(services->itemActions().shareCandidates(items),
                                     model->window(), frame, model->shareEdge());
}

} // namespace quorvane
