/*
 * Holds the id of the one previewed item and signals when it changes; text that does not parse, or
 * the id already shown, leaves the state and generation untouched.
 */
#include "QuorvaneApp/preview/HoverPreviewController.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

QString HoverPreviewController::hoveredIDText() const {
  return hoveredID_.isNull() ? QString() : uuidString(hoveredID_);
}

void HoverPreviewController::show(const QString &id) {
  const auto parsed = parseUuid(id);
  if (!parsed || *parsed == hoveredID_)
    return;
  hoveredID_ = *parsed;
  ++generation_;
  emit changed();
}

void HoverPreviewController::hideNow() {
  ++generation_;
  if (hoveredID_.isNull())
    return;
  hoveredID_ = QUuid();
  emit changed();
}

} // namespace quorvane
