#pragma once

#include "PersistenceStack.h"
#include "ScreenshotItem.h"
#include "ScreenshotStack.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvane {

// Creates stacks and changes their state, title, combined Markdown and members. Write-through:
// each operation that changes data is one transaction; on any failure it throws StoreError and
// the store is as it was.
//
// A stack that falls below two members is dissolved (its last member released with stackOrder
// 0). Its stored combined Markdown is kept through renames and member changes until it is
// combined again. Deleting a member for good is covered by the store itself.
//
// A grouping the user deletes or dissolves is remembered: its items stay out of later
// suggestions, as the members of a dismissed stack do.
class StackRepository {
public:
  static inline const QString manualSource = QStringLiteral("manual");
  static inline const QString suggestedSource = QStringLiteral("suggested");
  static inline const QString acceptedState = QStringLiteral("accepted");
  static inline const QString suggestedState = QStringLiteral("suggested");
  static inline const QString dismissedState = QStringLiteral("dismissed");
  // The keyed record that remembers the items of deleted or dissolved groupings.
  static inline const QString declinedItemsKey = QStringLiteral("declinedStackItems");

  explicit StackRepository(PersistenceStack &stack) : stack_(stack) {}

  // A new stack of the given items, stackOrder 0, 1, 2 ... in the given order (an item listed
  // twice keeps its later position). "manual" stacks start accepted, any other source
  // suggested. Items taken from another stack leave it; that stack is dissolved when fewer
  // than two members remain. Fewer than two distinct items: invalidInput; an unknown item:
  // notFound.
  ScreenshotStack createStack(const QString &title, const QList<QUuid> &itemIDs,
                              const QString &sourceType);

  QList<ScreenshotStack> fetchAll(bool includeDismissed) const; // newest first
  std::optional<ScreenshotStack> find(const QUuid &id) const;

  // Each sets one field and stamps modifiedDate; an unknown stack is notFound.
  void accept(const QUuid &stackID);
  void dismiss(const QUuid &stackID);
  void rename(const QUuid &stackID, const QString &title); // stored exactly as given
  void setCombinedMarkdown(const QUuid &stackID, const QString &markdown);

  // Members by stackOrder, then capture date, then import order. Never throws: a
  // store failure is logged and gives an empty list.
  QList<ScreenshotItem> orderedMembers(const QUuid &stackID) const noexcept;

  // Takes the item out of the stack; the stack is dissolved when fewer than two members
  // remain, and then its items (the one taken out among them) are remembered as declined.
  // Nothing happens when the item is not in that stack.
  void remove(const QUuid &itemID, const QUuid &stackID);

  // Releases every member (stackOrder 0), remembers them as declined and deletes the stack;
  // an unknown stack is notFound.
  void dissolve(const QUuid &stackID);

  // Items of groupings the user deleted or dissolved; stack detection leaves them out. An
  // unreadable record counts as empty.
  QSet<QUuid> declinedItems() const noexcept;
  // The same, read on any connection (a reader on another thread has its own).
  static QSet<QUuid> declinedItems(SqliteDatabase &db) noexcept;

private:
  void memberLeft(const QUuid &stackID);
  void dissolveWithinTransaction(const QUuid &stackID);
  void decline(const QList<QUuid> &itemIDs);
  ScreenshotStack require(const QUuid &stackID) const;

  PersistenceStack &stack_;
};

} // namespace quorvane
