#pragma once

#include "QuorvaneApp/services/SectionQuery.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorvane {

class PersistenceStack;

// Which items' title or source application holds a search text, read once per text and store
// state; a list asks about each of its items in turn.
class TitleMatches {
public:
  bool contains(PersistenceStack &store, const QString &text, const QUuid &id);
  // Forgets what was read (the store changed, or no search is shown).
  void clear();

private:
  std::optional<QSet<QUuid>> hits_;
  QString hitsFor_;
  std::shared_ptr<const QList<SectionQuery::TitleAndSource>> titles_;
};

} // namespace quorvane
