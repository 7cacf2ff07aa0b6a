#pragma once

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

// The store query behind each collection section: which live items it lists, newest capture
// first. Every condition is a constant in the SQL text; nothing from outside is spliced in.
namespace SectionQuery {

// Which items a section lists. A destination of the rail maps onto one of these.
enum class Section {
  live,        // every live item
  inbox,       // live, in the inbox
  favorites,   // live favourites
  unorganized, // in the inbox with no favourite, category, project or tag
};

// The fields a card or a list row shows (and the search filter reads) of one listed item. The
// lists read these rather than whole records, which keeps a large library light in memory.
struct ItemRow {
  QUuid id;
  std::optional<QString> title;
  QString originalFilename;
  std::optional<QString> sourceAppName;
  QDateTime captureDate;
  bool isFavorite = false;
  QString ocrStatusRaw;
  std::optional<QUuid> categoryID;
  QString fileType;
  std::optional<QUuid> stackID;
  std::optional<QString> thumbnailRelPath;
  QString managedRelPath;
  bool inInbox = false;

  bool operator==(const ItemRow &) const = default;
};

// What a list keeps of every item it lists, however long: enough to order, group by day and
// select, and a fingerprint of the card's fields (the category's name and the tag names too),
// so a list tells which rows changed without holding the fields themselves.
struct ItemKey {
  QUuid id;
  QDateTime captureDate;
  std::uint64_t fingerprint = 0;
  std::int64_t rowid = 0; // the item's row in the store

  bool operator==(const ItemKey &) const = default;
};

// The fields one card shows, read for the rows in view.
struct ItemCard {
  ItemRow row;
  std::optional<QString> categoryName;
  QStringList tags; // in the order they were added

  bool operator==(const ItemCard &) const = default;
};

// The WHERE clause of the section (without the keyword).
QString whereClause(Section section);

QList<ScreenshotItem> fetch(PersistenceStack &stack, Section section);
// The same items in the same order as fetch, as rows; the first `limit` only when given.
QList<ItemRow> fetchRows(PersistenceStack &stack, Section section,
                         std::optional<int> limit = std::nullopt);
std::int64_t count(PersistenceStack &stack, Section section);
// The same on a connection of its own (PersistenceStack::openReader), on any thread.
std::int64_t count(SqliteDatabase &db, Section section);
// The keys of the items fetchRows lists, in the same order.
QList<ItemKey> fetchKeys(PersistenceStack &stack, Section section);
// One group of items an organising screen lists: the live items of one category, source
// application (those without one under "Unknown") or project, newest capture first; or every
// member of one stack, those in Recently Deleted too, in their stack order. Names match
// exactly; the value is only ever bound, never spliced into the SQL.
struct ItemFilter {
  enum class By { category, source, project, stack };
  By by = By::category;
  QString value; // the category's, application's or project's name; the stack's id

  static ItemFilter stack(const QUuid &stackID);
};
// Rows of the items of the group.
QList<ItemRow> fetchRowsWhere(PersistenceStack &stack, const ItemFilter &filter);
// The keys of the items fetchRowsWhere lists, in the same order.
QList<ItemKey> fetchKeysWhere(PersistenceStack &stack, const ItemFilter &filter);
// The keys a list read with fetchKeys (or fetchKeysWhere) holds once the rows the store's
// connection changed since have been applied: only the items changed are read again and put in
// their places, so a large list follows a burst without being read whole each time. None when
// the changes cannot be followed that way (a name of a category or tag changed, a tag came off,
// many items changed): the list is then read whole.
std::optional<QList<ItemKey>> updatedKeys(PersistenceStack &stack, Section section,
                                          const QList<ItemKey> &keys,
                                          const QList<PersistenceStack::RowChange> &changes);
std::optional<QList<ItemKey>> updatedKeysWhere(PersistenceStack &stack, const ItemFilter &filter,
                                               const QList<ItemKey> &keys,
                                               const QList<PersistenceStack::RowChange> &changes);
// More changed items than this are read with the whole list (each changed item is a lookup by
// rowid; the whole list, a pass over every item it holds).
inline constexpr qsizetype mostItemsUpdated = 2000;
// The cards of the given items by id; an id that names no item is left out.
QHash<QUuid, ItemCard> fetchCards(PersistenceStack &stack, const QList<QUuid> &ids);
// The titles and source applications of the items that have one, as stored (UTF-8), for a
// search to match while it is shown; lists asking while the store is unchanged share one copy.
struct TitleAndSource {
  QUuid id;
  std::optional<QByteArray> title;
  std::optional<QByteArray> source;
};
std::shared_ptr<const QList<TitleAndSource>> titlesAndSources(PersistenceStack &stack);
// Those whose title or source contains the text, ignoring case as QString::contains does.
QSet<QUuid> idsWhereTitleOrSourceContains(const QList<TitleAndSource> &items, const QString &text);

// What the store has had written: the content version of this connection (which the app's
// own bookkeeping, such as the watcher's scan marks, leaves as it is) and the data version that
// moves with every commit of another connection. Equal stamps mean nothing a view reads was
// written in between, so a change notice needs no new query.
// None when the store cannot answer.
using StoreStamp = std::pair<std::int64_t, std::int64_t>;
std::optional<StoreStamp> storeStamp(PersistenceStack &stack);

// Live items captured at or after the moment.
std::int64_t countCapturedSince(PersistenceStack &stack, const QDateTime &since);
std::int64_t countCapturedSince(SqliteDatabase &db, const QDateTime &since);

// Inbox items by the state of their text recognition. A missing or unknown status reads
// as pending.
struct InboxTextCounts {
  std::int64_t total = 0;
  std::int64_t read = 0;    // done or skipped
  std::int64_t pending = 0; // pending or running
};
InboxTextCounts inboxTextCounts(PersistenceStack &stack);

// Starts reading the Inbox's keys and counts on another thread, so the window that shows them
// need not wait for the whole read; the first asks for them take that read while the store is
// unchanged since it began, and read afresh otherwise. Call on the store's thread.
void prefetchInbox(PersistenceStack &stack);
// Lets go of a read no view took (the window opened elsewhere).
void dropPrefetch();

} // namespace SectionQuery
} // namespace quorvane
