#include "QuorvaneApp/inspector/NoteDrafts.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

NoteDrafts::NoteDrafts(QObject *parent) : QObject(parent) {}

QString NoteDrafts::draft(const QString &id) const {
  const std::optional<QUuid> uuid = parseUuid(id);
  return uuid ? drafts_.value(*uuid) : QString();
}

void NoteDrafts::setDraft(const QString &id, const QString &text) {
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid)
    return;
  if (text.isEmpty())
    drafts_.remove(*uuid);
  else
    drafts_.insert(*uuid, text);
}

} // namespace quorvane
