#include "OrganizationRepository.h"

#include "NameOrder.h"
#include "RecordMapping.h"
#include "SystemCategories.h"
#include "TagAssignment.h"
#include "TagNames.h"
#include "TagUsage.h"

#include "QuorvaneCore/Uuid.h"

#include <QSet>

namespace quorvane {

namespace {

QDateTime now() {
  return QDateTime::currentDateTimeUtc();
}

template <typename R> R require(SqliteDatabase &db, const QUuid &id) {
  auto record = Records::find<R>(db, id);
  if (!record)
    throw StoreError(StoreError::Kind::notFound, uuidString(id));
  return *record;
}

QString projectNeedsAName() {
  return QCoreApplication::translate("OrganizationRepository", "a project needs a name");
}

// Names the user gave are shown and chosen from; a name of nothing but white space cannot be.
bool isBlank(const QString &name) {
  return name.trimmed().isEmpty();
}

} // namespace

// ---- projects ----------------------------------------------------------------------------

std::optional<Project> OrganizationRepository::findProject(const QString &name) const {
  return Records::fetchOne<Project>(stack_.database(), QStringLiteral("WHERE name = ?"), name);
}

QList<Project> OrganizationRepository::fetchProjects(bool includeArchived) const {
  return Records::fetch<Project>(
      stack_.database(), includeArchived
                             ? QStringLiteral("ORDER BY sortOrder, rowid")
                             : QStringLiteral("WHERE isArchived = 0 ORDER BY sortOrder, rowid"));
}

Project OrganizationRepository::createProject(const QString &name) {
  if (isBlank(name))
    throw StoreError(StoreError::Kind::invalidInput, projectNeedsAName());
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (auto existing = findProject(name))
      return *existing;
    auto next = db.prepare(QStringLiteral("SELECT COALESCE(MAX(sortOrder) + 1, 0) FROM Project"));
    next.step();
    const Project project = Project::create(newUuid(), name, next.int64(0));
    Records::insert(db, project);
    return project;
  });
}

void OrganizationRepository::renameProject(const QUuid &projectID, const QString &newName) {
  if (isBlank(newName))
    throw StoreError(StoreError::Kind::invalidInput, projectNeedsAName());
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    Project project = require<Project>(db, projectID);
    if (auto other = findProject(newName); other && other->id != projectID)
      throw StoreError(StoreError::Kind::constraint,
                       QCoreApplication::translate("OrganizationRepository",
                                                   "a project named “%1” already exists")
                           .arg(newName));
    project.name = newName;
    project.modifiedDate = now();
    Records::update(db, project);
  });
}

void OrganizationRepository::setProjectArchived(const QUuid &projectID, bool archived) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    Project project = require<Project>(db, projectID);
    project.isArchived = archived;
    project.modifiedDate = now();
    Records::update(db, project);
  });
}

void OrganizationRepository::deleteProject(const QUuid &projectID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<Project>(db, projectID);
    auto memberships =
        db.prepare(QStringLiteral("DELETE FROM ProjectMembership WHERE projectID = ?"));
    memberships.bindAll(projectID);
    memberships.run();
    Records::remove<Project>(db, projectID);
  });
}

void OrganizationRepository::add(const QUuid &itemID, const QUuid &projectID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<ScreenshotItem>(db, itemID);
    Project project = require<Project>(db, projectID);
    if (Records::count<ProjectMembership>(
            db, QStringLiteral("WHERE screenshotID = ? AND projectID = ?"), itemID, projectID) > 0)
      return;
    ProjectMembership membership = ProjectMembership::create(newUuid(), now(), 0);
    membership.screenshotID = itemID;
    membership.projectID = projectID;
    Records::insert(db, membership);
    project.modifiedDate = now();
    Records::update(db, project);
  });
}

void OrganizationRepository::remove(const QUuid &itemID, const QUuid &projectID) {
  stack_.transaction([&] {
    auto statement = stack_.database().prepare(
        QStringLiteral("DELETE FROM ProjectMembership WHERE screenshotID = ? AND projectID = ?"));
    statement.bindAll(itemID, projectID);
    statement.run();
  });
}

QList<Project> OrganizationRepository::projects(const QUuid &itemID) const {
  return Records::fetch<Project>(
      stack_.database(),
      QStringLiteral("WHERE id IN (SELECT projectID FROM ProjectMembership WHERE screenshotID = ?) "
                     "ORDER BY sortOrder, rowid"),
      itemID);
}

std::int64_t OrganizationRepository::memberCount(const QUuid &projectID) const {
  return Records::count<ProjectMembership>(stack_.database(), QStringLiteral("WHERE projectID = ?"),
                                           projectID);
}

// ---- categories --------------------------------------------------------------------------

void OrganizationRepository::seedSystemCategories() {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    QSet<QString> names;
    auto existing = db.prepare(QStringLiteral("SELECT name FROM Category"));
    while (existing.step())
      names.insert(existing.text(0));
    for (const auto &definition : SystemCategories::all()) {
      if (names.contains(definition.name))
        continue;
      Records::insert(db, Category::create(newUuid(), definition.name, definition.icon, true));
    }
  });
}

QList<Category> OrganizationRepository::fetchCategories(bool includeArchived) const {
  QList<Category> categories = Records::fetch<Category>(
      stack_.database(), includeArchived ? QString() : QStringLiteral("WHERE isArchived = 0"));
  NameOrder::sortByName(categories, [](const Category &c) { return c.name; });
  return categories;
}

std::optional<Category> OrganizationRepository::findCategory(const QString &name) const {
  return Records::fetchOne<Category>(stack_.database(), QStringLiteral("WHERE name = ?"), name);
}

Category OrganizationRepository::createCategory(const QString &name,
                                                const std::optional<QString> &icon) {
  return stack_.transaction([&] {
    if (auto existing = findCategory(name))
      return *existing;
    const Category category = Category::create(newUuid(), name, icon, false);
    Records::insert(stack_.database(), category);
    return category;
  });
}

void OrganizationRepository::assign(const std::optional<QUuid> &categoryID, const QUuid &itemID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    ScreenshotItem item = require<ScreenshotItem>(db, itemID);
    if (categoryID)
      require<Category>(db, *categoryID);
    item.categoryID = categoryID;
    item.modifiedDate = now();
    Records::update(db, item);
  });
}

void OrganizationRepository::mergeCategory(const QUuid &sourceID, const QUuid &targetID) {
  // Merging into itself would end by deleting the category its items were to keep.
  if (sourceID == targetID)
    return;
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<Category>(db, sourceID);
    require<Category>(db, targetID);
    auto move =
        db.prepare(QStringLiteral("UPDATE ScreenshotItem SET categoryID = ? WHERE categoryID = ?"));
    move.bindAll(targetID, sourceID);
    move.run();
    Records::remove<Category>(db, sourceID);
  });
}

void OrganizationRepository::deleteCategory(const QUuid &categoryID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    if (!Records::remove<Category>(db, categoryID))
      throw StoreError(StoreError::Kind::notFound, uuidString(categoryID));
  });
}

// ---- tags --------------------------------------------------------------------------------

std::optional<Tag> OrganizationRepository::findTag(const QString &normalizedName) const {
  return Records::fetchOne<Tag>(stack_.database(), QStringLiteral("WHERE name = ?"),
                                normalizedName);
}

// Runs inside the caller's transaction.
Tag OrganizationRepository::findOrCreateTag(const QString &name) {
  const QString normalized = TagNames::normalize(name);
  if (normalized.isEmpty())
    throw StoreError(StoreError::Kind::invalidInput,
                     QCoreApplication::translate("OrganizationRepository", "a tag needs a name"));
  if (auto existing = findTag(normalized))
    return *existing;
  const Tag tag = Tag::create(newUuid(), normalized);
  Records::insert(stack_.database(), tag);
  return tag;
}

Tag OrganizationRepository::tag(const QString &name) {
  return stack_.transaction([&] { return findOrCreateTag(name); });
}

QList<Tag> OrganizationRepository::fetchTags() const {
  QList<Tag> tags = Records::fetch<Tag>(stack_.database(), QString());
  NameOrder::sortByName(tags, [](const Tag &t) { return t.name; });
  return tags;
}

void OrganizationRepository::tag(const QUuid &itemID, const QString &name) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<ScreenshotItem>(db, itemID);
    const Tag tag = findOrCreateTag(name);
    if (Records::count<TagAssignment>(db, QStringLiteral("WHERE screenshotID = ? AND tagID = ?"),
                                      itemID, tag.id) > 0)
      return;
    TagAssignment assignment = TagAssignment::create(newUuid(), now());
    assignment.screenshotID = itemID;
    assignment.tagID = tag.id;
    Records::insert(db, assignment);
    TagUsage::raise(db, tag.id);
  });
}

void OrganizationRepository::untag(const QUuid &itemID, const QString &name) {
  const QString normalized = TagNames::normalize(name);
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    const QList<TagAssignment> matching = Records::fetch<TagAssignment>(
        db,
        QStringLiteral("WHERE screenshotID = ? AND tagID IN (SELECT id FROM Tag WHERE name = ?)"),
        itemID, normalized);
    for (const TagAssignment &assignment : matching) {
      TagUsage::lower(db, *assignment.tagID);
      Records::remove<TagAssignment>(db, assignment.id);
    }
  });
}

void OrganizationRepository::mergeTag(const QUuid &sourceID, const QUuid &targetID) {
  // Merging into itself would end by deleting the tag and every assignment of it.
  if (sourceID == targetID)
    return;
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<Tag>(db, sourceID);
    require<Tag>(db, targetID);
    const QList<TagAssignment> assignments = Records::fetch<TagAssignment>(
        db, QStringLiteral("WHERE tagID = ? ORDER BY rowid"), sourceID);
    for (TagAssignment assignment : assignments) {
      const bool itemHasTarget =
          assignment.screenshotID &&
          Records::count<TagAssignment>(db, QStringLiteral("WHERE screenshotID = ? AND tagID = ?"),
                                        *assignment.screenshotID, targetID) > 0;
      if (itemHasTarget) {
        Records::remove<TagAssignment>(db, assignment.id);
      } else {
        assignment.tagID = targetID;
        Records::update(db, assignment);
        TagUsage::raise(db, targetID);
      }
    }
    Records::remove<Tag>(db, sourceID);
  });
}

void OrganizationRepository::deleteTag(const QUuid &tagID) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<Tag>(db, tagID);
    auto assignments = db.prepare(QStringLiteral("DELETE FROM TagAssignment WHERE tagID = ?"));
    assignments.bindAll(tagID);
    assignments.run();
    Records::remove<Tag>(db, tagID);
  });
}

QList<Tag> OrganizationRepository::tags(const QUuid &itemID) const {
  auto statement = stack_.database().prepare(
      QStringLiteral("SELECT %1 FROM TagAssignment a JOIN Tag t ON t.id = a.tagID "
                     "WHERE a.screenshotID = ? ORDER BY a.addedDate, a.rowid")
          .arg(Records::columns<Tag>(QStringLiteral("t"))));
  statement.bindAll(itemID);
  QList<Tag> tags;
  while (statement.step())
    tags.append(Records::read<Tag>(statement));
  return tags;
}

// ---- notes -------------------------------------------------------------------------------

Note OrganizationRepository::addNote(const QUuid &itemID, const QString &content,
                                     const QString &noteType) {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    require<ScreenshotItem>(db, itemID);
    Note note = Note::create(newUuid(), content, noteType);
    note.screenshotID = itemID;
    Records::insert(db, note);
    return note;
  });
}

void OrganizationRepository::updateNote(const QUuid &noteID, const QString &content) {
  stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    Note note = require<Note>(db, noteID);
    note.content = content;
    note.modifiedDate = now();
    Records::update(db, note);
  });
}

void OrganizationRepository::deleteNote(const QUuid &noteID) {
  stack_.transaction([&] {
    if (!Records::remove<Note>(stack_.database(), noteID))
      throw StoreError(StoreError::Kind::notFound, uuidString(noteID));
  });
}

QList<Note> OrganizationRepository::notes(const QUuid &itemID) const {
  return Records::fetch<Note>(stack_.database(),
                              QStringLiteral("WHERE screenshotID = ? ORDER BY createdDate, rowid"),
                              itemID);
}

} // namespace quorvane
