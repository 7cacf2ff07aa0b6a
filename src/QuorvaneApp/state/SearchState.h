#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

namespace quorvane {

// The search as the user interface holds it: the text typed, the order and snippets of the
// hits last answered for it, whether a query for it is still out, and whether the index is
// being rebuilt. Part of AppModel (AppModel.search in QML); it holds no library data.
class SearchState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("part of AppModel")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(QStringList order READ orderText NOTIFY resultsChanged)
  Q_PROPERTY(QVariantMap snippets READ snippetsMap NOTIFY resultsChanged)
  Q_PROPERTY(bool indexRebuilding READ indexRebuilding NOTIFY indexRebuildingChanged)

public:
  using QObject::QObject;

  QString text() const { return text_; }
  void setText(const QString &text);
  const QList<QUuid> &order() const { return order_; }
  const QHash<QUuid, QString> &snippets() const { return snippets_; }
  // Replaces the order and snippets of the last search together.
  void setResults(QList<QUuid> order, QHash<QUuid, QString> snippets);
  // The same for the results of a search for `answeredText`; results for a text other than the
  // current one are stale and dropped (false).
  bool setResults(const QString &answeredText, QList<QUuid> order, QHash<QUuid, QString> snippets);
  QStringList orderText() const;
  QVariantMap snippetsMap() const;
  // A query for the current text is waiting or running: its results are not in yet.
  bool running() const { return running_; }
  void setRunning(bool running);
  // The search index is being rebuilt: an empty answer says nothing about the library.
  bool indexRebuilding() const { return indexRebuilding_; }
  void setIndexRebuilding(bool rebuilding);

  // Display order of one list under the current search: hits in rank order, then the other
  // items whose title or source-app name contains the text, in their own order.
  template <typename Item> QList<Item> apply(const QList<Item> &items) const {
    return apply(items, [this](const Item &item) {
      return containsText(item.title, text_) || containsText(item.sourceAppName, text_);
    });
  }
  // The same for items that do not carry their title and source: `textMatches(item)` says
  // whether one of them contains text(); it is asked only about items that are no hit.
  template <typename Item, typename TextMatches>
  QList<Item> apply(const QList<Item> &items, TextMatches &&textMatches) const;
  // Whether the title or source-app name contains the text as a search means it.
  static bool containsText(const std::optional<QString> &value, const QString &text);

signals:
  void textChanged();
  void resultsChanged();
  void indexRebuildingChanged();
  void runningChanged();

private:
  QString text_;
  bool running_ = false;
  QList<QUuid> order_;
  QHash<QUuid, QString> snippets_;
  bool indexRebuilding_ = false;
};

template <typename Item, typename TextMatches>
QList<Item> SearchState::apply(const QList<Item> &items, TextMatches &&textMatches) const {
  if (text_.isEmpty())
    return items;
  QHash<QUuid, qsizetype> rank;
  rank.reserve(order_.size());
  for (qsizetype i = 0; i < order_.size(); ++i)
    rank.insert(order_[i], i);
  QList<std::pair<qsizetype, qsizetype>> hits; // (rank, index)
  QList<Item> others;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const Item &item = items[i];
    const auto found = rank.constFind(item.id);
    if (found != rank.constEnd())
      hits.append({found.value(), i});
    else if (textMatches(item))
      others.append(item);
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  QList<Item> result;
  result.reserve(hits.size() + others.size());
  for (const auto &[r, index] : hits)
    result.append(items[index]);
  result.append(others);
  return result;
}

} // namespace quorvane
