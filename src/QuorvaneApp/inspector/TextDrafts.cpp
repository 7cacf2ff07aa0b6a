#include "QuorvaneApp/inspector/TextDrafts.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

TextDrafts::TextDrafts(QObject *parent) : QObject(parent) {}

QString TextDrafts::draft(const QString &id) const {
  const std::optional<QUuid> uuid = parseUuid(id);
  return uuid ? drafts_.value(*uuid) : QString();
}

void TextDrafts::setDraft(const QString &id, const QString &text) {
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid)
    return;
  if (text.isEmpty())
    drafts_.remove(*uuid);
  else
    drafts_.insert(*uuid, text);
}

void TextDrafts::settle(const QUuid &id, const QString &submitted) {
  const auto found = drafts_.constFind(id);
  if (found == drafts_.constEnd() || *found != submitted)
    return;
  drafts_.erase(found);
  emit settled(uuidString(id));
}

void TextDrafts::setSubmitting(const QUuid &id, bool waiting) {
  if (waiting)
    submitting_.insert(id);
  else
    submitting_.remove(id);
}

} // namespace quorvane
