#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/RecordMapping.h"

#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <ctime>
#include <limits>

using namespace quorvane;

namespace {

QDateTime at(const char *iso) {
  return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

class ScreenshotRepositoryTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    repo = std::make_unique<ScreenshotRepository>(*stack);
  }

  ScreenshotDraft draft(const QString &hash, const char *captured = "2024-03-05T10:00:00Z") {
    return test::ScreenshotDraftBuilder()
        .named(QStringLiteral("Shot %1.png").arg(hash))
        .importedFrom(QStringLiteral("/home/u/Desktop/Shot.png"))
        .storedAt(QStringLiteral("Originals/2024/03/%1.png").arg(uuidString(newUuid())))
        .hash(hash)
        .bytes(2048)
        .captured(at(captured))
        .fromApp(QStringLiteral("Editor"), QStringLiteral("org.example.editor"));
  }
  QUuid add(const QString &hash, const char *captured = "2024-03-05T10:00:00Z") {
    const ImportOutcome outcome = repo->importScreenshot(draft(hash, captured));
    EXPECT_TRUE(outcome.isCreated());
    return outcome.id;
  }
  void setDeleted(const QUuid &id, const QDateTime &when) {
    repo->update(id, [&](ScreenshotItem &item) { item.deletedDate = when; });
  }
  std::int64_t count(const char *table) {
    auto s = stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM ") +
                                       QString::fromLatin1(table));
    s.step();
    return s.int64(0);
  }
  // Makes every deletion of this item fail inside the store, as a full disk or a broken
  // trigger would.
  void failDeletionOf(const QUuid &id) {
    stack->database().exec(
        QStringLiteral("CREATE TEMP TRIGGER fail_%1 BEFORE DELETE ON ScreenshotItem "
                       "WHEN OLD.id = '%2' BEGIN SELECT RAISE(ABORT, 'forced'); END")
            .arg(QString::number(qHash(id)), uuidString(id)));
  }
  Tag addTag(const QString &name, std::int64_t usage, const QList<QUuid> &itemIDs) {
    Tag tag = Tag::create(newUuid(), name);
    tag.usageCount = usage;
    stack->transaction([&] {
      Records::insert(stack->database(), tag);
      for (const QUuid &itemID : itemIDs) {
        TagAssignment a = TagAssignment::create(newUuid(), QDateTime::currentDateTimeUtc());
        a.screenshotID = itemID;
        a.tagID = tag.id;
        Records::insert(stack->database(), a);
      }
    });
    return tag;
  }
  std::int64_t usage(const Tag &tag) {
    return Records::find<Tag>(stack->database(), tag.id)->usageCount;
  }

  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<ScreenshotRepository> repo;
};

QList<QUuid> ids(const QList<ScreenshotItem> &items) {
  QList<QUuid> out;
  for (const auto &item : items)
    out.append(item.id);
  return out;
}

} // namespace

TEST_F(ScreenshotRepositoryTest, ImportStoresTheDraftWithCreationValues) {
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const ScreenshotDraft d = draft(QStringLiteral("h1"));
  const ImportOutcome outcome = repo->importScreenshot(d);
  ASSERT_TRUE(outcome.isCreated());
  EXPECT_FALSE(d.managedRelPath.contains(uuidString(outcome.id)));

  const ScreenshotItem item = *repo->find(outcome.id);
  ScreenshotItem expected =
      ScreenshotItem::create(outcome.id, d.originalFilename, d.originalSourcePath, d.managedRelPath,
                             d.contentHash, d.fileSize, d.width, d.height, d.fileType,
                             d.captureDate, item.importDate, d.sourceAppName, d.sourceBundleID);
  EXPECT_EQ(item, expected);
  EXPECT_GE(item.importDate, before);
  EXPECT_EQ(item.modifiedDate, item.importDate);
  EXPECT_EQ(item.inboxState(), InboxState::inbox);
  EXPECT_EQ(item.ocrStatus(), ProcessingStatus::pending);
  EXPECT_EQ(item.markdownStatus(), ProcessingStatus::pending);
  EXPECT_EQ(item.aiStatus(), ProcessingStatus::skipped);
  EXPECT_FALSE(item.isDeleted_());
  EXPECT_FALSE(repo->find(newUuid()));
}

TEST_F(ScreenshotRepositoryTest, DuplicateContentIsReportedForLiveAndDeletedItems) {
  const QUuid live = add(QStringLiteral("live"));
  const QUuid gone = add(QStringLiteral("gone"));
  repo->softDelete(gone);
  const ScreenshotItem goneBefore = *repo->find(gone);

  EXPECT_EQ(repo->importScreenshot(draft(QStringLiteral("live"))), ImportOutcome::duplicate(live));
  EXPECT_EQ(repo->importScreenshot(draft(QStringLiteral("gone"))), ImportOutcome::duplicate(gone));
  EXPECT_EQ(*repo->find(gone), goneBefore); // still in Recently Deleted, unchanged
  EXPECT_EQ(count("ScreenshotItem"), 2);

  // Only the content hash is unique: the same managed path with another hash is a new item.
  ScreenshotDraft samePath = draft(QStringLiteral("other"));
  samePath.managedRelPath = repo->find(live)->managedRelPath;
  EXPECT_TRUE(repo->importScreenshot(samePath).isCreated());
}

TEST_F(ScreenshotRepositoryTest, ListsFilterAndOrderInTheStore) {
  const QUuid older = add(QStringLiteral("older"), "2024-01-01T00:00:00Z");
  const QUuid newer = add(QStringLiteral("newer"), "2024-06-01T00:00:00Z");
  const QUuid archived = add(QStringLiteral("archived"), "2024-02-01T00:00:00Z");
  const QUuid favourite = add(QStringLiteral("fav"), "2024-03-01T00:00:00Z");
  const QUuid categorised = add(QStringLiteral("cat"), "2024-04-01T00:00:00Z");
  const QUuid inProject = add(QStringLiteral("proj"), "2024-04-02T00:00:00Z");
  const QUuid tagged = add(QStringLiteral("tag"), "2024-04-03T00:00:00Z");
  const QUuid deletedFirst = add(QStringLiteral("d1"), "2024-05-01T00:00:00Z");
  const QUuid deletedLast = add(QStringLiteral("d2"), "2023-05-01T00:00:00Z");

  repo->archive(archived);
  repo->setFavorite(favourite, true);
  const Category category = Category::create(newUuid(), QStringLiteral("Code"), {}, false);
  const Project project = Project::create(newUuid(), QStringLiteral("P"), 0);
  stack->transaction([&] {
    Records::insert(stack->database(), category);
    Records::insert(stack->database(), project);
    ProjectMembership m = ProjectMembership::create(newUuid(), QDateTime::currentDateTimeUtc(), 0);
    m.screenshotID = inProject;
    m.projectID = project.id;
    Records::insert(stack->database(), m);
  });
  repo->update(categorised, [&](ScreenshotItem &item) { item.categoryID = category.id; });
  addTag(QStringLiteral("t"), 1, {tagged});
  setDeleted(deletedFirst, at("2024-07-01T00:00:00Z"));
  setDeleted(deletedLast, at("2024-07-02T00:00:00Z"));

  EXPECT_EQ(ids(repo->fetchAlive()),
            (QList<QUuid>{newer, tagged, inProject, categorised, favourite, archived, older}));
  EXPECT_EQ(ids(repo->fetchInbox()),
            (QList<QUuid>{newer, tagged, inProject, categorised, favourite, older}));
  EXPECT_EQ(ids(repo->fetchFavorites()), (QList<QUuid>{favourite}));
  EXPECT_EQ(ids(repo->fetchUnorganized()), (QList<QUuid>{newer, older}));
  EXPECT_EQ(ids(repo->fetchRecentlyDeleted()), (QList<QUuid>{deletedLast, deletedFirst}));
}

TEST_F(ScreenshotRepositoryTest, ContentHashPrefixFindsLiveThenDeletedIdsOnly) {
  const QUuid olderLive = add(QStringLiteral("sample-a"), "2024-03-01T10:00:00Z");
  const QUuid newerLive = add(QStringLiteral("sample-b"), "2024-03-04T10:00:00Z");
  const QUuid deletedFirst = add(QStringLiteral("sample-c"), "2024-03-09T10:00:00Z");
  const QUuid deletedLast = add(QStringLiteral("sample-"), "2024-03-02T10:00:00Z");
  setDeleted(deletedFirst, at("2024-04-01T10:00:00Z"));
  setDeleted(deletedLast, at("2024-04-02T10:00:00Z"));
  // Not matches: another case, the text further in, a shorter hash, the neighbours in order.
  for (const char *hash :
       {"Sample-d", "SAMPLE-e", "real-sample-f", "sample", "sample.g", "sample,h", "samplf-i"})
    add(QString::fromLatin1(hash));

  EXPECT_EQ(repo->idsWithContentHashPrefix(QStringLiteral("sample-")),
            (QList<QUuid>{newerLive, olderLive, deletedLast, deletedFirst}));
  EXPECT_TRUE(repo->idsWithContentHashPrefix(QStringLiteral("nothing-")).isEmpty());
  // The prefix is a value, never SQL.
  EXPECT_TRUE(repo->idsWithContentHashPrefix(QStringLiteral("' OR 1=1 --")).isEmpty());
  EXPECT_EQ(repo->idsWithContentHashPrefix(QStringLiteral("real-")).size(), 1);
}

TEST_F(ScreenshotRepositoryTest, StateChangesAlwaysStampAndKeepTheOtherStates) {
  const QUuid id = add(QStringLiteral("s"));
  const QDateTime past = at("2000-01-01T00:00:00Z");
  const auto resetStamp = [&] {
    repo->update(id, [&](ScreenshotItem &item) { item.modifiedDate = past; });
  };
  struct Step {
    const char *name;
    std::function<void()> run;
  };
  const QList<Step> steps{
      {"favourite", [&] { repo->setFavorite(id, true); }},
      {"favourite again", [&] { repo->setFavorite(id, true); }},
      {"move to inbox while in inbox", [&] { repo->moveToInbox(id); }},
      {"restore while alive", [&] { repo->restore(id); }},
      {"soft delete", [&] { repo->softDelete(id); }},
      {"archive while deleted", [&] { repo->archive(id); }},
      {"touch", [&] { repo->updateModifiedDate(id); }},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    resetStamp();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    step.run();
    EXPECT_GE(repo->find(id)->modifiedDate, before);
  }
  ScreenshotItem item = *repo->find(id);
  EXPECT_TRUE(item.isDeleted_());
  EXPECT_TRUE(item.isFavorite);
  EXPECT_EQ(item.inboxStateRaw, QStringLiteral("archived"));
  EXPECT_TRUE(item.archiveDate);

  repo->restore(id);
  repo->moveToInbox(id);
  item = *repo->find(id);
  EXPECT_FALSE(item.isDeleted_());
  EXPECT_TRUE(item.isFavorite);
  EXPECT_EQ(item.inboxState(), InboxState::inbox);
  EXPECT_FALSE(item.archiveDate);

  try {
    repo->archive(newUuid());
    ADD_FAILURE();
  } catch (const StoreError &error) {
    EXPECT_EQ(error.kind(), StoreError::Kind::notFound);
  }
}

TEST_F(ScreenshotRepositoryTest, UpdateIsOneReadModifyWriteThatRollsBackOnFailure) {
  const QUuid id = add(QStringLiteral("u"));
  const QUuid other = add(QStringLiteral("taken"));
  const ScreenshotItem before = *repo->find(id);

  const auto updated = repo->update(id, [](ScreenshotItem &item) {
    item.title = QStringLiteral("Title");
    item.id = newUuid(); // the identity cannot be changed
  });
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->id, id);
  EXPECT_EQ(repo->find(id)->title, QStringLiteral("Title"));

  EXPECT_THROW(repo->update(id,
                            [](ScreenshotItem &item) {
                              item.title = QStringLiteral("lost");
                              throw std::runtime_error("caller failed");
                            }),
               std::runtime_error);
  EXPECT_THROW(repo->update(id,
                            [](ScreenshotItem &item) {
                              item.title = QStringLiteral("lost");
                              item.contentHash = QStringLiteral("taken");
                            }),
               StoreError);
  EXPECT_EQ(repo->find(id)->title, QStringLiteral("Title"));
  EXPECT_EQ(repo->find(other)->contentHash, QStringLiteral("taken"));
  EXPECT_FALSE(repo->update(newUuid(), [](ScreenshotItem &) {}));
  EXPECT_NE(before.title, repo->find(id)->title);
}

TEST_F(ScreenshotRepositoryTest, PermanentDeleteLowersTagCountsAndRemovesJobs) {
  const QUuid doomed = add(QStringLiteral("doomed"));
  const QUuid kept = add(QStringLiteral("kept"));
  const Tag shared = addTag(QStringLiteral("shared"), 2, {doomed, kept});
  const Tag onlyMine = addTag(QStringLiteral("mine"), 1, {doomed});
  const Tag atZero = addTag(QStringLiteral("zero"), 0, {doomed});
  JobRepository jobs(*stack);
  jobs.enqueue(doomed, JobType::ocr);
  ProcessingJob finished = jobs.enqueue(doomed, JobType::aiCatalog);
  jobs.markCompleted(finished);
  jobs.enqueue(kept, JobType::ocr);
  const Project project = Project::create(newUuid(), QStringLiteral("P"), 0);
  stack->transaction([&] { Records::insert(stack->database(), project); });

  repo->permanentlyDelete(doomed);

  EXPECT_FALSE(repo->find(doomed));
  EXPECT_EQ(usage(shared), 1);
  EXPECT_EQ(usage(onlyMine), 0);
  EXPECT_EQ(usage(atZero), 0);
  EXPECT_TRUE(jobs.jobs(doomed).isEmpty());
  EXPECT_EQ(jobs.jobs(kept).size(), 1);
  EXPECT_EQ(count("Tag"), 3);
  EXPECT_EQ(count("Project"), 1);
  EXPECT_EQ(count("TagAssignment"), 1);
  EXPECT_THROW(repo->permanentlyDelete(doomed), StoreError);
}

TEST_F(ScreenshotRepositoryTest, FailedPermanentDeleteLeavesTheStoreAsItWas) {
  const QUuid id = add(QStringLiteral("x"));
  const Tag tag = addTag(QStringLiteral("t"), 1, {id});
  JobRepository jobs(*stack);
  jobs.enqueue(id, JobType::ocr);
  failDeletionOf(id); // the last step of the operation fails

  EXPECT_THROW(repo->permanentlyDelete(id), StoreError);
  EXPECT_TRUE(repo->find(id));
  EXPECT_EQ(usage(tag), 1);
  EXPECT_EQ(jobs.jobs(id).size(), 1);
  EXPECT_FALSE(stack->inTransaction());

  // Nothing is left pending for the next successful write to commit.
  repo->setFavorite(id, true);
  EXPECT_EQ(usage(tag), 1);
  EXPECT_EQ(jobs.jobs(id).size(), 1);
}

TEST_F(ScreenshotRepositoryTest, PurgeUsesAStrictCalendarCutoff) {
  const QDateTime now = at("2024-06-15T12:00:00Z");
  const QDateTime cutoff30 = now.toLocalTime().addDays(-30);
  struct Case {
    const char *name;
    std::int64_t retention;
    QDateTime deleted;
    bool purged;
  };
  const QList<Case> cases{
      {"exactly at the cut-off stays", 30, cutoff30, false},
      {"one second before is purged", 30, cutoff30.addSecs(-1), true},
      {"one millisecond after stays", 30, cutoff30.addMSecs(1), false},
      {"retention 0 purges anything before now", 0, now.addSecs(-1), true},
      {"retention 0 keeps a deletion at now", 0, now, false},
      {"negative retention means 30 days: 29 days stays", -5, now.addDays(-29), false},
      {"negative retention means 30 days: 31 days goes", -1, now.addDays(-31), true},
      {"unrepresentable retention keeps everything", std::numeric_limits<std::int64_t>::max() / 2,
       at("1971-01-01T00:00:00Z"), false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QUuid id = add(QStringLiteral("p%1").arg(n++));
    setDeleted(id, c.deleted);
    const QString path = repo->find(id)->managedRelPath;
    const auto result = repo->purgeExpired(c.retention, now);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.removedPaths, c.purged ? QList<QString>{path} : QList<QString>{});
    EXPECT_EQ(repo->find(id).has_value(), !c.purged);
    if (!c.purged)
      repo->permanentlyDelete(id);
  }
}

TEST_F(ScreenshotRepositoryTest, PurgeLeavesAliveItemsAndCommitsNothingWhenNothingExpired) {
  const QUuid alive = add(QStringLiteral("alive"));
  const QUuid recent = add(QStringLiteral("recent"));
  setDeleted(recent, QDateTime::currentDateTimeUtc());
  QCoreApplication::processEvents();
  QSignalSpy spy(stack.get(), &PersistenceStack::changed);
  const auto result = repo->purgeExpired(30, QDateTime::currentDateTimeUtc());
  QCoreApplication::processEvents();
  EXPECT_TRUE(result.removedPaths.isEmpty());
  EXPECT_FALSE(result.error);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(repo->find(alive));
  EXPECT_TRUE(repo->find(recent));
}

TEST_F(ScreenshotRepositoryTest, PurgeThatStopsEarlyStillReturnsThePathsItDeleted) {
  const QDateTime now = at("2024-06-15T12:00:00Z");
  const QUuid newest = add(QStringLiteral("a"));
  const QUuid middle = add(QStringLiteral("b"));
  const QUuid oldest = add(QStringLiteral("c"));
  setDeleted(newest, at("2024-03-03T00:00:00Z"));
  setDeleted(middle, at("2024-03-02T00:00:00Z"));
  setDeleted(oldest, at("2024-03-01T00:00:00Z"));
  const QString newestPath = repo->find(newest)->managedRelPath;
  failDeletionOf(middle);

  const auto result = repo->purgeExpired(30, now);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind(), StoreError::Kind::constraint);
  EXPECT_EQ(result.removedPaths, QList<QString>{newestPath});
  EXPECT_FALSE(repo->find(newest));
  EXPECT_TRUE(repo->find(middle));
  EXPECT_TRUE(repo->find(oldest));
}

TEST_F(ScreenshotRepositoryTest, RecognisedTextIsOverwrittenInPlaceAndNonFiniteConfidenceIsZero) {
  const QUuid id = add(QStringLiteral("o"));
  const OCRResult first = repo->saveOCRResult(
      id, OCRResult::create(newUuid(), QStringLiteral("one"), QByteArray("[]"),
                            {QStringLiteral("en")}, 0.9, QStringLiteral("engine"),
                            at("2024-01-01T00:00:00Z"), false, QStringLiteral("one")));
  const OCRResult second = repo->saveOCRResult(
      id, OCRResult::create(newUuid(), QStringLiteral("two"), QByteArray("[{}]"), {}, 0.5,
                            QStringLiteral("engine"), at("2024-02-01T00:00:00Z"), false,
                            QStringLiteral("two")));
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(*repo->ocrResult(id), second);
  EXPECT_EQ(repo->ocrResult(id)->rawText, QStringLiteral("two"));
  EXPECT_EQ(count("OCRResult"), 1);

  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    repo->saveOCRResult(id, OCRResult::create(newUuid(), QString(), QByteArray("[]"), {}, bad,
                                              QStringLiteral("engine"),
                                              QDateTime::currentDateTimeUtc(), false, QString()));
    const OCRResult stored = *repo->ocrResult(id);
    EXPECT_EQ(stored.meanConfidence, 0.0);
    EXPECT_TRUE(stored.needsReview);
  }
  EXPECT_FALSE(OCRResult::needsReviewFor(0.5));
  EXPECT_TRUE(OCRResult::needsReviewFor(0.49));
  EXPECT_THROW(repo->saveOCRResult(newUuid(), first), StoreError);
}

TEST_F(ScreenshotRepositoryTest, RevisionsAccumulateAndGoWithTheItem) {
  const QUuid id = add(QStringLiteral("r"));
  for (int i = 0; i < 2; ++i)
    repo->addRevision(id, TextRevision::create(newUuid(), TextRevision::markdownEditKind,
                                               QStringLiteral("# same"),
                                               QDateTime::currentDateTimeUtc()));
  const auto revisions = repo->revisions(id);
  ASSERT_EQ(revisions.size(), 2);
  EXPECT_NE(revisions[0].id, revisions[1].id);
  EXPECT_LE(revisions[0].createdDate, revisions[1].createdDate);
  repo->saveOCRResult(id, OCRResult::create(newUuid(), QString(), QByteArray("[]"), {}, 1,
                                            QStringLiteral("e"), QDateTime::currentDateTimeUtc(),
                                            false, QString()));
  repo->permanentlyDelete(id);
  EXPECT_EQ(count("TextRevision"), 0);
  EXPECT_EQ(count("OCRResult"), 0);
}

TEST_F(ScreenshotRepositoryTest, PurgeCountsCalendarDaysAcrossAClockChange) {
  if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
    GTEST_SKIP() << "no time zone data";
  const QByteArray savedTZ = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  // 30 civil days before 14:00 summer time on 15 April is 14:00 winter time on 16 March, an
  // hour later in UTC than 30 × 24 hours back.
  const QDateTime now = at("2024-04-15T12:00:00Z");
  const QUuid inTheExtraHour = add(QStringLiteral("dst"));
  setDeleted(inTheExtraHour, at("2024-03-16T12:30:00Z"));
  const QUuid afterCutoff = add(QStringLiteral("dst2"));
  setDeleted(afterCutoff, at("2024-03-16T13:00:00Z"));
  const auto result = repo->purgeExpired(30, now);
  if (savedTZ.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", savedTZ);
  tzset();
  EXPECT_EQ(result.removedPaths.size(), 1);
  EXPECT_FALSE(repo->find(inTheExtraHour));
  EXPECT_TRUE(repo->find(afterCutoff));
}
