/*
 * Loads the titles once and filters them again for each new text, so asking about further items is
 * a set lookup.
 */
#include "QuorvaneApp/shared/TitleMatches.h"

namespace quorvane {

bool TitleMatches::contains(PersistenceStack &store, const QString &text, const QUuid &id) {
  if (!hits_ || hitsFor_ != text) {
    hitsFor_ = text;
    try {
      if (!titles_)
        titles_ = SectionQuery::titlesAndSources(store);
      hits_ = SectionQuery::idsWhereTitleOrSourceContains(*titles_, hitsFor_);
    } catch (const std::exception &) {
      // A failed read counts as no matches until the text changes or clear runs.
      hits_ = QSet<QUuid>();
    }
  }
  return hits_->contains(id);
}

void TitleMatches::clear() {
  hits_.reset();
  titles_.reset();
}

} // namespace quorvane
