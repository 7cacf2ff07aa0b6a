#pragma once

#include "QuorvaneApp/inspector/ItemOrganization.h"
#include "QuorvaneApp/inspector/TextDrafts.h"

#include <QString>

namespace quorvane::test {

// Types the text into the item's tag or note field (its draft, as the field keeps it) and
// submits it as Return does; true when the field was emptied, that is, the store took it.
inline bool typeTag(ItemOrganization &o, const QString &id, const QString &text) {
  if (o.tagDrafts())
    o.tagDrafts()->setDraft(id, text);
  o.submitTag(id, text);
  return o.tagDrafts() && o.tagDrafts()->draft(id).isEmpty();
}

inline bool typeNote(ItemOrganization &o, const QString &id, const QString &text) {
  if (o.noteDrafts())
    o.noteDrafts()->setDraft(id, text);
  o.submitNote(id, text);
  return o.noteDrafts() && o.noteDrafts()->draft(id).isEmpty();
}

} // namespace quorvane::test
