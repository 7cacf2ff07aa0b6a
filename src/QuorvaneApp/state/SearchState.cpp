/*
 * Holds the search text, its hits and two flags for QML. The text and flag setters signal only a
 * real change, which also stops binding loops, while setResults() signals every time it stores an
 * answer.
 */
#include "QuorvaneApp/state/SearchState.h"

#include "QuorvaneCore/Uuid.h"

namespace quorvane {

void SearchState::setText(const QString &text) {
  if (text_ == text)
    return;
  text_ = text;
  emit textChanged();
}

void SearchState::setIndexRebuilding(bool rebuilding) {
  if (indexRebuilding_ == rebuilding)
    return;
  indexRebuilding_ = rebuilding;
  emit indexRebuildingChanged();
}

void SearchState::setResults(QList<QUuid> order, QHash<QUuid, QString> snippets) {
  QList<QUuid> unique;
  QSet<QUuid> seen;
  // The first place of a repeated id wins. Left in, A, B, A would make apply() rank A at 2 instead
  // of 0, since its later insert replaces the earlier one.
  for (const QUuid &id : order) {
    if (!seen.contains(id)) {
      seen.insert(id);
      unique.append(id);
    }
  }
  order_ = std::move(unique);
  snippets_ = std::move(snippets);
  emit resultsChanged();
}

bool SearchState::setResults(const QString &answeredText, QList<QUuid> order,
                             QHash<QUuid, QString> snippets) {
  // An exact comparison: a difference in case or spaces makes the answer stale.
  if (answeredText != text_)
    return false;
  setResults(std::move(order), std::move(snippets));
  return true;
}

void SearchState::setRunning(bool running) {
  if (running_ == running)
    return;
  running_ = running;
  emit runningChanged();
}

QStringList SearchState::orderText() const {
  QStringList out;
  for (const QUuid &id : order_)
    out.append(uuidString(id));
  return out;
}

QVariantMap SearchState::snippetsMap() const {
  QVariantMap out;
  // Keys are written as in orderText(), so QML can look up a snippet by an id from the order.
  for (auto it = snippets_.constBegin(); it != snippets_.constEnd(); ++it)
    out.insert(uuidString(it.key()), it.value());
  return out;
}

bool SearchState::containsText(const std::optional<QString> &value, const QString &text) {
  return value && value->contains(text, Qt::CaseInsensitive);
}

} // namespace quorvane
