/*
 * Runs SettingsRepository over a real store under the test's temporary home. Settings are one JSON
 * document in the record keyed "app", and watched folders go through the same repository. Tests
 * either save through the repository or plant raw bytes with storeRaw, which lets load meet
 * documents that save would not write. Results are then read twice: through the repository, and as
 * plain records, which shows what a call really left in the store.
 */
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/RecordMapping.h"

#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quorvane;

namespace {

// googletest constructs a new fixture for each test, so the stack and repository are not carried
// over from one test to the next.
class SettingsRepositoryTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    // The store file sits inside lib, so the directory is made before the stack is given its path.
    QDir().mkpath(temp.path(QStringLiteral("lib")));
    stack =
        std::make_unique<PersistenceStack>(false, temp.path(QStringLiteral("lib/Library.store")));
    repo = std::make_unique<SettingsRepository>(*stack);
  }
  // Replaces the "app" record without going through save, so bytes already there are not set
  // aside. Removing and inserting in one transaction works whether or not a record exists, and
  // leaves records under other keys alone.
  void storeRaw(const QByteArray &bytes) {
    stack->transaction([&] {
      Records::remove<AppSettingsRecord>(stack->database(), QStringLiteral("app"));
      Records::insert(stack->database(), AppSettingsRecord::create(QStringLiteral("app"), bytes));
    });
  }
  // Sorting by key makes indexes usable in the tests: "app" comes at 0 and a record set aside
  // under undecodablePrefix comes after it.
  QList<AppSettingsRecord> records() {
    return Records::fetch<AppSettingsRecord>(stack->database(), QStringLiteral("ORDER BY key"));
  }

  // The repository is built on *stack, and members are destroyed in reverse order, so it goes
  // before the stack does.
  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<SettingsRepository> repo;
};

// Builds a document holding nothing but capture.importFileTypes. The same list yields the same
// bytes, so a test can call this again to compare with what is stored.
QByteArray documentWithTypes(const QStringList &types) {
  QJsonObject capture{{QStringLiteral("importFileTypes"), QJsonArray::fromStringList(types)}};
  return QJsonDocument(QJsonObject{{QStringLiteral("capture"), capture}}).toJson();
}

} // namespace

TEST_F(SettingsRepositoryTest, SaveAndLoadRoundTripInOneRecord) {
  // With no record, load answers with defaults and must not create the record as a side effect.
  EXPECT_EQ(repo->load(), SettingsData());
  EXPECT_TRUE(records().isEmpty());

  SettingsData first;
  first.ai.enabled = true;
  first.ai.excludedProjectIDs = {newUuid()};
  repo->save(first);
  SettingsData second = first;
  second.storage.recentlyDeletedDays = 7;
  second.capture.monitoringPaused = true;
  // Taken between the two saves, so the date check below shows that replacing a record also renews
  // modifiedDate. Equality is allowed because both can fall in the same millisecond.
  const QDateTime before = QDateTime::currentDateTimeUtc();
  repo->save(second);

  EXPECT_EQ(repo->load(), second);
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].key, QStringLiteral("app"));
  EXPECT_GE(stored[0].modifiedDate, before);
}

TEST_F(SettingsRepositoryTest, UndecodableSettingsLoadAsDefaultsAndAreKeptAsideBySave) {
  // Broken JSON, a string where a boolean belongs, and a string that is no accepted choice. The
  // last two hold a single section, so resetting that section alone also equals full defaults.
  const QList<QByteArray> unreadable{
      QByteArray("{not json"),
      QByteArray(R"({"general": {"launchAtLogin": "yes"}})"),
      QByteArray(R"({"capture": {"originalFileBehavior": "shred"}})"),
  };
  for (const QByteArray &bytes : unreadable) {
    SCOPED_TRACE(bytes.toStdString());
    storeRaw(bytes);
    EXPECT_EQ(repo->load(), SettingsData());
    EXPECT_EQ(records().size(), 1); // load writes nothing
    EXPECT_EQ(records()[0].data, bytes);
  }

  // The loop leaves its last document under "app". This save has to move those bytes to a prefixed
  // key before writing the new settings, which gives two records.
  SettingsData changed;
  changed.privacy.localOnlyMode = false;
  repo->save(changed);
  EXPECT_EQ(repo->load(), changed);
  const auto stored = records();
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored[0].key, QStringLiteral("app"));
  EXPECT_TRUE(stored[1].key.startsWith(SettingsRepository::undecodablePrefix));
  EXPECT_EQ(stored[1].data, unreadable.last());

  repo->save(changed); // a readable record is simply replaced
  EXPECT_EQ(records().size(), 2);

  storeRaw(QByteArray()); // empty data: defaults, nothing worth keeping
  EXPECT_EQ(repo->load(), SettingsData());
  repo->save(changed);
  // Still two: storeRaw replaced only "app", so the record set aside earlier remains, and the
  // empty data added no third.
  EXPECT_EQ(records().size(), 2);
}

TEST_F(SettingsRepositoryTest, AWronglyTypedValueResetsOnlyItsOwnSection) {
  SettingsData saved;
  // These values sit in sections that stay readable, so a load that fell back to defaults
  // everywhere would not match. launchAtLogin is different: it shares "general" with the bad value
  // and is lost with it.
  saved.ai.usedThisMonth = 212;
  saved.ai.usageMonth = QStringLiteral("2026-12");
  saved.ai.enabled = true;
  saved.storage.recentlyDeletedDays = 7;
  saved.general.launchAtLogin = true;
  saved.ocr.automatic = false;
  QJsonObject document = saved.toJson();
  // One value of the wrong type in "general", and "markdown" not an object at all.
  QJsonObject general = document.value(QStringLiteral("general")).toObject();
  general.insert(QStringLiteral("showMenuBarIcon"), QStringLiteral("yes"));
  document.insert(QStringLiteral("general"), general);
  document.insert(QStringLiteral("markdown"), 5);
  const QByteArray bytes = QJsonDocument(document).toJson();
  storeRaw(bytes);

  SettingsData expected = saved;
  // A section is reset as a whole, even when only one of its values has the wrong type.
  expected.general = SettingsData().general;
  expected.markdown = SettingsData().markdown;
  EXPECT_EQ(repo->load(), expected);
  EXPECT_EQ(records().size(), 1); // load writes nothing

  // The next save keeps what was read and sets the unreadable bytes aside.
  SettingsData next = repo->load();
  next.ai.usedThisMonth += 1;
  repo->save(next);
  // 212 was loaded and 1 added, so 213 shows the usage count survived damage elsewhere in the
  // document.
  EXPECT_EQ(repo->load().ai.usedThisMonth, 213);
  EXPECT_EQ(repo->load().storage.recentlyDeletedDays, 7);
  const auto stored = records();
  ASSERT_EQ(stored.size(), 2);
  EXPECT_TRUE(stored[1].key.startsWith(SettingsRepository::undecodablePrefix));
  // The copy is the whole document byte for byte, including the sections that could be read.
  EXPECT_EQ(stored[1].data, bytes);
}

TEST_F(SettingsRepositoryTest, FileTypeUpgradeAddsOnlyMissingVideoTypes) {
  struct Case {
    QStringList stored;
    QStringList loaded;
  };
  // Missing types are appended, mov before mp4, and existing entries keep their order and case.
  // "MP4" counts as mp4, so only mov is added. A list with lower-case "mov" is left as it is, even
  // without mp4, while "MOV" alone still gains mp4.
  const QList<Case> cases{
      {{"png", "jpg"}, {"png", "jpg", "mov", "mp4"}},
      {{"png", "mp4"}, {"png", "mp4", "mov"}},
      {{"png", "MP4"}, {"png", "MP4", "mov"}},
      {{"MOV"}, {"MOV", "mp4"}},
      {{"Mov", "mp4"}, {"Mov", "mp4"}},
      {{}, {"mov", "mp4"}},
      {{"png", "mov"}, {"png", "mov"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored.join(QLatin1Char(',')).toStdString());
    storeRaw(documentWithTypes(c.stored));
    EXPECT_EQ(repo->load().capture.importFileTypes, c.loaded);
    EXPECT_EQ(repo->load().capture.importFileTypes, c.loaded); // stable, nothing stored
    // The added types exist only in the loaded value; the stored bytes stay as written.
    EXPECT_EQ(records()[0].data, documentWithTypes(c.stored));
  }
  // An absent list gives the full default list, unlike a stored empty list, which gains just mov
  // and mp4.
  storeRaw(QByteArray("{}"));
  EXPECT_EQ(repo->load().capture.importFileTypes, SettingsData::Capture::defaultImportFileTypes());
}

TEST_F(SettingsRepositoryTest, WatchedFolderPathsHaveOneNormalForm) {
  const QString folder = temp.path(QStringLiteral("Pictures"));
  const WatchedFolder added = repo->addWatchedFolder(folder, QByteArray("one"), false);
  EXPECT_EQ(added.displayPath, folder);
  EXPECT_TRUE(added.isActive);
  EXPECT_FALSE(added.lastScanDate);

  // A trailing slash, doubled slashes, "." and ".." must all lead to the entry added first, for
  // lookup as well as for adding.
  for (const QString &other :
       {folder + QStringLiteral("/"), folder + QStringLiteral("//"), folder + QStringLiteral("/./"),
        temp.path(QStringLiteral("x/../Pictures"))}) {
    SCOPED_TRACE(other.toStdString());
    EXPECT_EQ(repo->watchedFolder(other)->id, added.id);
    EXPECT_EQ(repo->addWatchedFolder(other, QByteArray("again"), true).id, added.id);
  }
  EXPECT_EQ(repo->activeWatchedFolders().size(), 1);
  // Adding an active folder again returns the existing entry; the true passed in the loop did not
  // change its flag.
  EXPECT_EQ(repo->watchedFolder(added.id)->importExistingOnAdd, false);
  // The root keeps its slash, though trailing slashes are dropped from other paths.
  EXPECT_EQ(SettingsRepository::normalizedFolderPath(QStringLiteral("/")), QStringLiteral("/"));
  // Case matters: matching the existing entry would have returned the original spelling as
  // displayPath.
  EXPECT_EQ(repo->addWatchedFolder(folder.toUpper(), {}, false).displayPath, folder.toUpper());
  EXPECT_THROW(repo->addWatchedFolder(QString(), {}, false), StoreError);
}

TEST_F(SettingsRepositoryTest, ReaddingAnInactiveFolderReactivatesItInItsPlace) {
  const WatchedFolder first = repo->addWatchedFolder(QStringLiteral("/a"), QByteArray("a1"), false);
  const WatchedFolder second =
      repo->addWatchedFolder(QStringLiteral("/b"), QByteArray("b1"), false);
  // Same-millisecond additions keep insertion order.
  const QDateTime scanned = QDateTime::currentDateTimeUtc();
  repo->updateWatchedFolder(first.id, [&](WatchedFolder &f) {
    f.isActive = false;
    f.lastScanDate = scanned;
    f.displayPath = QStringLiteral("/elsewhere"); // the path is the key: not changed here
  });
  EXPECT_EQ(repo->activeWatchedFolders().size(), 1);
  // Lookup by "/a" still succeeds, so the displayPath written in the callback was dropped while
  // isActive was stored.
  EXPECT_FALSE(repo->watchedFolder(QStringLiteral("/a"))->isActive);

  // Reactivation takes the new bookmark, but keeps the id, both dates and importExistingOnAdd from
  // the first time.
  const WatchedFolder again = repo->addWatchedFolder(QStringLiteral("/a/"), QByteArray("a2"), true);
  EXPECT_EQ(again.id, first.id);
  EXPECT_TRUE(again.isActive);
  EXPECT_EQ(again.bookmarkData, QByteArray("a2"));
  EXPECT_EQ(again.addedDate, first.addedDate);
  EXPECT_EQ(again.lastScanDate, scanned);
  EXPECT_FALSE(again.importExistingOnAdd);
  const auto active = repo->activeWatchedFolders();
  ASSERT_EQ(active.size(), 2);
  // The kept addedDate puts the reactivated folder back ahead of the second one instead of at the
  // end.
  EXPECT_EQ(active[0].id, first.id);
  EXPECT_EQ(active[1].id, second.id);

  repo->removeWatchedFolder(first.id);
  EXPECT_FALSE(repo->watchedFolder(QStringLiteral("/a")));
  EXPECT_EQ(repo->activeWatchedFolders().size(), 1);
  EXPECT_THROW(repo->removeWatchedFolder(first.id), StoreError);
}
