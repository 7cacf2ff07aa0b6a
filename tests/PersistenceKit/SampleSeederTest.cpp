#include "PersistenceKit/SampleSeeder.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/RecordMapping.h"
#include "PersistenceKit/ScreenshotRepository.h"

#include "QuorvaneCore/SampleData.h"
#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace quorvane;

namespace {

class SampleSeederTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    items = std::make_unique<ScreenshotRepository>(*stack);
    organization = std::make_unique<OrganizationRepository>(*stack);
  }

  // The seeded item of sample row n (1-based, as in the sample table).
  ScreenshotItem sampleItem(int n) {
    const SampleScreenshot &sample = SampleData::screenshots().at(n - 1);
    const auto item = items->findByContentHash(QStringLiteral("sample-") + uuidString(sample.id));
    EXPECT_TRUE(item.has_value()) << "sample " << n;
    return item.value_or(ScreenshotItem{});
  }

  QStringList tagNames(int n) {
    QStringList names;
    for (const Tag &tag : organization->tags(sampleItem(n).id))
      names << tag.name;
    return names;
  }

  QStringList projectNames(int n) {
    QStringList names;
    for (const Project &project : organization->projects(sampleItem(n).id))
      names << project.name;
    return names;
  }

  std::int64_t count(const char *table) {
    auto s = stack->database().prepare(QStringLiteral("SELECT COUNT(*) FROM ") +
                                       QString::fromLatin1(table));
    s.step();
    return s.int64(0);
  }

  QUuid importOne() {
    return items
        ->importScreenshot(
            test::ScreenshotDraftBuilder()
                .named(QStringLiteral("mine.png"))
                .storedAt(QStringLiteral("Originals/2024/03/%1.png").arg(uuidString(newUuid())))
                .hash(QStringLiteral("abc")))
        .id;
  }

  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<ScreenshotRepository> items;
  std::unique_ptr<OrganizationRepository> organization;
};

TEST_F(SampleSeederTest, SeedsAnEmptyLibraryWithTheSampleContent) {
  ASSERT_TRUE(SampleSeeder::seedIfEmpty(*stack));
  EXPECT_EQ(count("ScreenshotItem"), 8);
  EXPECT_EQ(count("Category"), 14);
  QStringList projects;
  for (const Project &p : organization->fetchProjects(true))
    projects << p.name;
  EXPECT_EQ(projects, SampleData::projects());

  // Projects, favourites and tags by sample row.
  EXPECT_EQ(projectNames(2), QStringList{QStringLiteral("Research")});
  EXPECT_EQ(projectNames(5), QStringList{QStringLiteral("Redesign 2026")});
  EXPECT_EQ(projectNames(8), QStringList{QStringLiteral("Kitchen remodel")});
  EXPECT_EQ(count("ProjectMembership"), 3);
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(sampleItem(n).isFavorite, n == 4 || n == 8) << "sample " << n;
  EXPECT_EQ(tagNames(1), QStringList{QStringLiteral("build this")});
  EXPECT_EQ(tagNames(2), (QStringList{QStringLiteral("pricing"), QStringLiteral("competitor")}));
  EXPECT_EQ(tagNames(3), QStringList{QStringLiteral("follow up")});
  EXPECT_EQ(tagNames(7), QStringList{QStringLiteral("follow up")});
  EXPECT_TRUE(tagNames(6).isEmpty());
  EXPECT_TRUE(tagNames(8).isEmpty());
  EXPECT_EQ(Records::fetchOne<Tag>(stack->database(), QStringLiteral("WHERE name = 'follow up'"))
                ->usageCount,
            2);

  // Titles, summaries, states and categories come from the samples.
  const auto categoryName = [&](const ScreenshotItem &item) {
    return Records::find<Category>(stack->database(), item.categoryID.value())->name;
  };
  for (int n = 1; n <= 8; ++n) {
    const SampleScreenshot &sample = SampleData::screenshots().at(n - 1);
    const ScreenshotItem item = sampleItem(n);
    EXPECT_EQ(item.title, sample.title);
    EXPECT_EQ(item.summary, sample.summary);
    EXPECT_EQ(item.originalFilename, sample.title + QStringLiteral(".png"));
    EXPECT_EQ(item.sourceAppName, sample.sourceApp);
    EXPECT_EQ(item.captureDate, sample.captureDate);
    EXPECT_EQ(item.width, 2940);
    EXPECT_EQ(item.height, 1912);
    EXPECT_EQ(item.fileSize, 1'400'000);
    EXPECT_EQ(categoryName(item), *sample.suggestedCategory);
    EXPECT_NE(item.id, sample.id);
    EXPECT_EQ(item.managedRelPath,
              QStringLiteral("Samples/") + uuidString(sample.id) + QStringLiteral(".png"));
  }
  EXPECT_EQ(sampleItem(3).ocrStatus(), ProcessingStatus::running);
  EXPECT_EQ(sampleItem(7).ocrStatus(), ProcessingStatus::failed);
  EXPECT_EQ(sampleItem(1).ocrStatus(), ProcessingStatus::done);
  EXPECT_EQ(sampleItem(6).markdownStatus(), ProcessingStatus::done);
  EXPECT_EQ(sampleItem(1).markdownStatus(), ProcessingStatus::running);
  EXPECT_EQ(sampleItem(2).markdownStatus(), ProcessingStatus::pending);

  // Nothing is written to disk besides the store.
  EXPECT_FALSE(QFileInfo::exists(temp.path(QStringLiteral("lib/Samples"))));
}

TEST_F(SampleSeederTest, DoesNothingWhenTheLibraryHoldsAnyItem) {
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "in Recently Deleted" : "alive");
    const QUuid id = importOne();
    if (deleted)
      items->softDelete(id);
    EXPECT_FALSE(SampleSeeder::seedIfEmpty(*stack));
    EXPECT_EQ(count("ScreenshotItem"), 1);
    EXPECT_EQ(count("Category"), 0);
    EXPECT_EQ(count("Project"), 0);
    items->permanentlyDelete(id);
  }
  // Once seeded, a second call finds the library full.
  EXPECT_TRUE(SampleSeeder::seedIfEmpty(*stack));
  EXPECT_FALSE(SampleSeeder::seedIfEmpty(*stack));
  EXPECT_EQ(count("ScreenshotItem"), 8);
  EXPECT_EQ(count("Category"), 14);
  EXPECT_EQ(count("Project"), 3);
}

TEST_F(SampleSeederTest, ReusesExistingProjectsAndCategories) {
  const Project research = organization->createProject(QStringLiteral("Research"));
  organization->seedSystemCategories();
  const Category coding = *organization->findCategory(QStringLiteral("Coding"));

  ASSERT_TRUE(SampleSeeder::seedIfEmpty(*stack));
  EXPECT_EQ(count("Project"), 3);
  EXPECT_EQ(count("Category"), 14);
  EXPECT_EQ(organization->findProject(QStringLiteral("Research"))->id, research.id);
  EXPECT_EQ(organization->memberCount(research.id), 1);
  EXPECT_EQ(sampleItem(3).categoryID, coding.id);
}

TEST_F(SampleSeederTest, AFailureSeedsNothing) {
  // A store that refuses tag assignments fails part-way through the samples.
  stack->database().exec(
      QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.TagAssignment "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_THROW(SampleSeeder::seedIfEmpty(*stack), StoreError);
  EXPECT_EQ(count("ScreenshotItem"), 0);
  EXPECT_EQ(count("Category"), 0);
  EXPECT_EQ(count("Project"), 0);

  stack->database().exec(QStringLiteral("DROP TRIGGER temp.refuse"));
  EXPECT_TRUE(SampleSeeder::seedIfEmpty(*stack));
  EXPECT_EQ(count("ScreenshotItem"), 8);
}

} // namespace
