/*
 * Checks what a dragged item carries and what a project does with items dropped on it.
 * dragMimeData answers at once with the address of a copy named after the title, plus the item's
 * id in a format of its own, while the copy is written on the dragCopies() pool. A test that looks
 * at the file therefore has to call waitForDone() first. handleProjectDrop reads the ids back from
 * such payloads and adds the items to the project later, from the event loop.
 */
#include "HubFixture.h"

#include <QSemaphore>
#include <QTest>

using namespace quorvane;

namespace {

class ItemDragTest : public test::HubTest {};

TEST_F(ItemDragTest, DragCarriesANamedCopyAndTheItemID) {
  const QUuid id = addItem(QStringLiteral("Build 10:15 / draft"));
  const auto data = hub->drag().dragMimeData(id);
  ASSERT_TRUE(data);
  hub->drag().dragCopies().waitForDone();
  ASSERT_EQ(data->urls().size(), 1);
  const QString copy = data->urls()[0].toLocalFile();
  // The colon and the slash of the title each become a hyphen in the file name, and the file type
  // is appended.
  EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Build 10-15 - draft.png"));
  // Each item has a folder named by its id, which is what keeps copies with equal titles apart.
  EXPECT_EQ(QFileInfo(copy).absolutePath(), temp.path("caches/Drags/") + uuidString(id));
  EXPECT_EQ(QImage(copy).size(), QSize(40, 30));
  EXPECT_EQ(data->data(ItemDrag::screenshotIDType), uuidString(id).toUtf8());
  // The format name is written out here, so a change of the constant does not pass unnoticed.
  EXPECT_TRUE(data->formats().contains(QStringLiteral("com.quorvane.app.screenshot-id")));

  // The same payload as a map, asked for by the id as text and keyed by format name.
  const QVariantMap map = hub->drag().dragData(uuidString(id));
  EXPECT_EQ(map.value(ItemDrag::screenshotIDType).toString(), uuidString(id));
  EXPECT_EQ(QUrl(map.value("text/uri-list").toString()).toLocalFile(), copy);
}

TEST_F(ItemDragTest, ItemsWithOneTitleKeepSeparateCopies) {
  const QUuid a = addItem(QStringLiteral("Same"));
  const QUuid b = addItem(QStringLiteral("Same"));
  const QString first = hub->drag().dragMimeData(a)->urls()[0].toLocalFile();
  const QString second = hub->drag().dragMimeData(b)->urls()[0].toLocalFile();
  hub->drag().dragCopies().waitForDone();
  EXPECT_NE(first, second);
  EXPECT_TRUE(QFile::exists(first));
  EXPECT_TRUE(QFile::exists(second));
  // A second drag of the same item replaces its copy.
  EXPECT_EQ(hub->drag().dragMimeData(a)->urls()[0].toLocalFile(), first);
}

TEST_F(ItemDragTest, UntitledItemsUseTheOriginalName) {
  // Without a title the name comes from the original filename, with the extension appended to it
  // whole.
  const QUuid id = addItem(std::nullopt);
  EXPECT_EQ(QFileInfo(hub->drag().dragMimeData(id)->urls()[0].toLocalFile()).fileName(),
            item(id).originalFilename + ".png");
  // A title of only blanks and tabs is treated like a missing one.
  const QUuid blank = addItem(QStringLiteral("  \t "));
  EXPECT_EQ(QFileInfo(hub->drag().dragMimeData(blank)->urls()[0].toLocalFile()).fileName(),
            item(blank).originalFilename + ".png");
}

TEST_F(ItemDragTest, FailedCopyFallsBackToTheOriginal) {
  // A plain file where the drags folder should be.
  QDir().mkpath(temp.path("caches"));
  QFile blocker(temp.path("caches/Drags"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QUuid id = addItem(QStringLiteral("fallback"));
  const auto data = hub->drag().dragMimeData(id);
  ASSERT_TRUE(data);
  // The drags folder cannot be made where a file has its name, so the drag points at the library's
  // own file. It still carries the id.
  EXPECT_EQ(data->urls().value(0).toLocalFile(), root() + "/" + item(id).managedRelPath);
  EXPECT_EQ(data->data(ItemDrag::screenshotIDType), uuidString(id).toUtf8());
  // An unknown id gives no payload at all.
  EXPECT_FALSE(hub->drag().dragMimeData(newUuid()));
}

TEST_F(ItemDragTest, TheCopyIsMadeInTheBackgroundAndOnlyTheLatestIsKept) {
  const QUuid id = addItem(QStringLiteral("Quarterly report"));
  // The copying thread is held: the drag still gets its payload at once.
  QSemaphore gate;
  // This task occupies the pool, so the copy has to queue behind it. The gate must be released
  // before waitForDone(), which would otherwise never return.
  hub->drag().dragCopies().start([&gate] { gate.acquire(); });
  const auto data = hub->drag().dragMimeData(id);
  ASSERT_TRUE(data);
  const QString copy = data->urls().value(0).toLocalFile();
  EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Quarterly report.png"));
  // The address is handed out before there is a file behind it.
  EXPECT_FALSE(QFile::exists(copy));
  gate.release();
  hub->drag().dragCopies().waitForDone();
  QFile original(root() + "/" + item(id).managedRelPath);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  QFile made(copy);
  ASSERT_TRUE(made.open(QIODevice::ReadOnly));
  EXPECT_EQ(made.readAll(), original.readAll());

  // Renamed and dragged again: one copy per item, under the new name.
  hub->screenshots().update(id, [](ScreenshotItem &i) { i.title = QStringLiteral("Renamed"); });
  const QString renamed = hub->drag().dragMimeData(id)->urls().value(0).toLocalFile();
  hub->drag().dragCopies().waitForDone();
  // Hidden files are listed too, so a partial copy left under a dot name would also show up.
  EXPECT_EQ(QDir(QFileInfo(renamed).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Renamed.png"});
}

TEST_F(ItemDragTest, CopiesLeftByAnEarlierRunAreRemovedAtStart) {
  const QString leftover = temp.path("caches/Drags/") + uuidString(newUuid()) + "/old.png";
  QDir().mkpath(QFileInfo(leftover).path());
  QFile file(leftover);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1024, 'x'));
  file.close();
  // Building a second hub over the same folders stands for a restart. The removal runs on the pool
  // as well, hence the wait.
  hub.reset();
  makeHub();
  hub->drag().dragCopies().waitForDone();
  EXPECT_FALSE(QFile::exists(leftover));
  EXPECT_FALSE(QDir(QFileInfo(leftover).path()).exists());
}

TEST_F(ItemDragTest, ProjectDropAddsItemsLaterAndRefreshesTheirEntries) {
  const Project project = hub->organization().createProject(QStringLiteral("Launch Plan"));
  QList<QUuid> ids;
  // Owns the payloads while raw only points to them; both have to live until the drop has been
  // handled.
  std::vector<std::unique_ptr<QMimeData>> payloads;
  QList<const QMimeData *> raw;
  for (int i = 0; i < 3; ++i) {
    ids.append(addItem(QStringLiteral("dropped %1").arg(i)));
    payloads.push_back(hub->drag().dragMimeData(ids.last()));
    raw.append(payloads.back().get());
  }
  // A lower-case id is read as well.
  QMimeData lower;
  lower.setData(ItemDrag::screenshotIDType, uuidString(ids[0]).toLower().toUtf8());
  raw.append(&lower);

  EXPECT_TRUE(hub->drag().handleProjectDrop(raw, QStringLiteral("Launch Plan")));
  EXPECT_TRUE(hub->organization().projects(ids[0]).isEmpty()); // not yet: added later
  EXPECT_TRUE(test::spinUntil([&] { return hub->organization().memberCount(project.id) == 3; }));
  // The titles say only "dropped", so a search for the project's name finds the items only if
  // their index entries were renewed after joining.
  EXPECT_EQ(searchIDs(QStringLiteral("Launch")).size(), 3);

  QMimeData plainFile;
  plainFile.setUrls({QUrl::fromLocalFile(temp.path("x.png"))});
  // A payload without the id format is not taken as a project drop, and false reports that.
  EXPECT_FALSE(hub->drag().handleProjectDrop({&plainFile}, QStringLiteral("Launch Plan")));

  // Junk payloads and unknown projects are accepted and change nothing.
  QMimeData junk;
  junk.setData(ItemDrag::screenshotIDType, QByteArray("\xff\xfe not a uuid"));
  const QUuid loose = addItem(QStringLiteral("loose"));
  const auto toNowhere = hub->drag().dragMimeData(loose);
  // The result says that the format was recognised, not that an item was added.
  EXPECT_TRUE(hub->drag().handleProjectDrop({&junk, toNowhere.get()}, QStringLiteral("No Such")));
  QTest::qWait(50); // a project made anyway would be there by now
  EXPECT_TRUE(hub->organization().projects(loose).isEmpty());
}

} // namespace
