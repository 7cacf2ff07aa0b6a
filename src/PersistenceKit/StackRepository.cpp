#include "StackRepository.h"

#include "AppSettingsRecord.h"
#include "RecordMapping.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvane {

namespace {
QDateTime now() {
  return QDateTime::currentDateTimeUtc();
}

QList<QUuid> memberIDs(SqliteDatabase &db, const QUuid &stackID) {
  QList<QUuid> ids;
  for (const ScreenshotItem &member :
       Records::fetch<ScreenshotItem>(db, QStringLiteral("WHERE stackID = ?"), stackID))
    ids.append(member.id);
  return ids;
}
} // namespace

ScreenshotStack StackRepository::require(const QUuid &stackID) const {
  auto stack = Records::find<ScreenshotStack>(stack_.database(), stackID);
  if (!stack)
    throw StoreError(StoreError::Kind::notFound, uuidString(stackID));
  return *stack;
}

ScreenshotStack StackRepository::createStack(const QString &title, const QList<QUuid> &itemIDs,
                                             const QString &sourceType) {
  QHash<QUuid, qsizetype> distinct;
  for (qsizetype i = 0; i < itemIDs.size(); ++i)
    distinct.insert(itemIDs.at(i), i);
  if (distinct.size() < 2)
    throw StoreError(
        StoreError::Kind::invalidInput,
        QCoreApplication::translate("StackRepository", "a stack needs at least two items"));

  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    const ScreenshotStack created = ScreenshotStack::create(newUuid(), title, sourceType);
    Records::insert(db, created);

    QList<QUuid> left; // stacks that lost members to the new one, in the order met
    // Only the membership is read and written: a whole item (its texts) per member made a
    // suggestion of a long chain hold up the window.
    SqliteStatement was =
        db.prepare(QStringLiteral("SELECT stackID FROM ScreenshotItem WHERE id = ?"));
    SqliteStatement join = db.prepare(
        QStringLiteral("UPDATE ScreenshotItem SET stackID = ?, stackOrder = ? WHERE id = ?"));
    for (qsizetype i = 0; i < itemIDs.size(); ++i) {
      was.reset();
      was.bindAll(itemIDs.at(i));
      if (!was.step())
        throw StoreError(StoreError::Kind::notFound, uuidString(itemIDs.at(i)));
      const auto previous = was.get<std::optional<QUuid>>(0);
      if (previous && *previous != created.id && !left.contains(*previous))
        left.append(*previous);
      join.reset();
      join.bindAll(created.id, std::int64_t(i), itemIDs.at(i));
      join.run();
    }
    for (const QUuid &previous : left)
      memberLeft(previous);
    return created;
  });
}

QList<ScreenshotStack> StackRepository::fetchAll(bool includeDismissed) const {
  if (includeDismissed)
    return Records::fetch<ScreenshotStack>(stack_.database(),
                                           QStringLiteral("ORDER BY createdDate DESC, rowid DESC"));
  return Records::fetch<ScreenshotStack>(
      stack_.database(), QStringLiteral("WHERE state != ? ORDER BY createdDate DESC, rowid DESC"),
      dismissedState);
}

std::optional<ScreenshotStack> StackRepository::find(const QUuid &id) const {
  return Records::find<ScreenshotStack>(stack_.database(), id);
}

void StackRepository::accept(const QUuid &stackID) {
  stack_.transaction([&] {
    ScreenshotStack stack = require(stackID);
    stack.state = acceptedState;
    stack.modifiedDate = now();
    Records::update(stack_.database(), stack);
  });
}

void StackRepository::dismiss(const QUuid &stackID) {
  stack_.transaction([&] {
    ScreenshotStack stack = require(stackID);
    stack.state = dismissedState;
    stack.modifiedDate = now();
    Records::update(stack_.database(), stack);
  });
}

void StackRepository::rename(const QUuid &stackID, const QString &title) {
  stack_.transaction([&] {
    ScreenshotStack stack = require(stackID);
    // The combined document keeps its text until the user combines again.
    stack.title = title;
    stack.modifiedDate = now();
    Records::update(stack_.database(), stack);
  });
}

void StackRepository::setCombinedMarkdown(const QUuid &stackID, const QString &markdown) {
  stack_.transaction([&] {
    ScreenshotStack stack = require(stackID);
    stack.combinedMarkdown = markdown;
    stack.modifiedDate = now();
    Records::update(stack_.database(), stack);
  });
}

QList<ScreenshotItem> StackRepository::orderedMembers(const QUuid &stackID) const noexcept {
  try {
    return Records::fetch<ScreenshotItem>(
        stack_.database(),
        QStringLiteral("WHERE stackID = ? ORDER BY stackOrder, captureDate, rowid"), stackID);
  } catch (const std::exception &error) {
    qCWarning(logPersistence) << "Failed to read stack members:" << error.what();
    return {};
  }
}

void StackRepository::remove(const QUuid &itemID, const QUuid &stackID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    auto item = Records::find<ScreenshotItem>(db, itemID);
    if (!item || item->stackID != stackID)
      return;
    item->stackID.reset();
    item->stackOrder = 0;
    Records::update(db, *item);
    // The user's last removal ends the grouping: it is not to be suggested again.
    const QList<QUuid> left = memberIDs(db, stackID);
    if (left.size() < 2)
      decline(QList<QUuid>{itemID} + left);
    memberLeft(stackID);
  });
}

void StackRepository::dissolve(const QUuid &stackID) {
  stack_.transaction([&] {
    require(stackID);
    decline(memberIDs(stack_.database(), stackID));
    dissolveWithinTransaction(stackID);
  });
}

QSet<QUuid> StackRepository::declinedItems() const noexcept {
  return declinedItems(stack_.database());
}

QSet<QUuid> StackRepository::declinedItems(SqliteDatabase &db) noexcept {
  QSet<QUuid> ids;
  try {
    const auto record = Records::find<AppSettingsRecord>(db, declinedItemsKey);
    if (!record)
      return ids;
    const QJsonArray list = QJsonDocument::fromJson(record->data).array();
    for (const QJsonValue &value : list)
      if (const std::optional<QUuid> id = parseUuid(value.toString()))
        ids.insert(*id);
  } catch (const std::exception &error) {
    qCWarning(logPersistence) << "Failed to read declined stack items:" << error.what();
  }
  return ids;
}

// Adds the items to the remembered ones; items deleted for good since are dropped on the way.
void StackRepository::decline(const QList<QUuid> &itemIDs) {
  SqliteDatabase &db = stack_.database();
  QList<QUuid> all = declinedItems().values();
  for (const QUuid &id : itemIDs)
    if (!all.contains(id))
      all.append(id);
  QStringList kept;
  for (const QUuid &id : std::as_const(all))
    if (Records::find<ScreenshotItem>(db, id))
      kept.append(uuidString(id));
  kept.sort();
  const QByteArray data =
      QJsonDocument(QJsonArray::fromStringList(kept)).toJson(QJsonDocument::Compact);
  if (auto record = Records::find<AppSettingsRecord>(db, declinedItemsKey)) {
    record->data = data;
    record->modifiedDate = now();
    Records::update(db, *record);
  } else {
    Records::insert(db, AppSettingsRecord::create(declinedItemsKey, data));
  }
}

// A member has gone: below two members the stack ends. Its combined text stays as the user
// last made it; "Recombine" refreshes it.
void StackRepository::memberLeft(const QUuid &stackID) {
  SqliteDatabase &db = stack_.database();
  if (Records::count<ScreenshotItem>(db, QStringLiteral("WHERE stackID = ?"), stackID) < 2) {
    dissolveWithinTransaction(stackID);
    return;
  }
  auto statement =
      db.prepare(QStringLiteral("UPDATE ScreenshotStack SET modifiedDate = ? WHERE id = ?"));
  statement.bindAll(now(), stackID);
  statement.run();
}

void StackRepository::dissolveWithinTransaction(const QUuid &stackID) {
  SqliteDatabase &db = stack_.database();
  auto release = db.prepare(
      QStringLiteral("UPDATE ScreenshotItem SET stackID = NULL, stackOrder = 0 WHERE stackID = ?"));
  release.bindAll(stackID);
  release.run();
  Records::remove<ScreenshotStack>(db, stackID);
}

} // namespace quorvane
