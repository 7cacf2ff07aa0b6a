#include "QuorvaneApp/services/StorageReport.h"

#include "CoordinatorTestSupport.h"
#include "HubFixture.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include "LibraryKit/CleanupHeuristics.h"
#include "LibraryKit/ImageLikeness.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"
#include "LookAlikeScreens.h"
#include "OCRKit/OCREngine.h"
#include "RenderedScreens.h"
#include "ScreenshotDraftBuilder.h"

#include <QFont>
#include <QPainter>
#include <QThreadPool>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

ScreenshotItem makeItem(std::int64_t bytes, std::optional<std::int64_t> hash, int daysAgo,
                        int width = 1280, int height = 800, const QString &type = "png") {
  ScreenshotItem item;
  item.id = newUuid();
  item.fileSize = bytes;
  item.perceptualHash = hash;
  item.width = width;
  item.height = height;
  item.fileType = type;
  item.captureDate = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
  item.setOcrStatus(ProcessingStatus::done);
  return item;
}

// Gives the item its original and a thumbnail of it below the library root, as the import does.
void givePicture(ScreenshotItem &item, const QString &root, const QImage &picture) {
  item.managedRelPath = QStringLiteral("Originals/%1.png").arg(uuidString(item.id));
  QDir().mkpath(root + "/Originals");
  ASSERT_TRUE(picture.save(root + "/" + item.managedRelPath));
  const QString rel = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(item.id));
  QDir().mkpath(root + "/Thumbnails");
  ASSERT_TRUE(picture.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .save(root + "/" + rel, "JPEG", ThumbnailGenerator::jpegQuality));
  item.thumbnailRelPath = rel;
}

void writeBytes(const QString &path, qsizetype size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, 'x'));
}

class StorageReportTest : public test::QuorvaneTest {};

} // namespace

TEST_F(StorageReportTest, EmptyLibrary) {
  const StorageReport report = StorageReport::compute({}, {}, temp.path("missing"));
  EXPECT_EQ(report.totalCount, 0);
  EXPECT_EQ(report.totalBytes, 0);
  EXPECT_EQ(report.thumbnailBytes, 0);
  EXPECT_EQ(report.trashCount, 0);
  EXPECT_EQ(report.trashBytes, 0);
  EXPECT_EQ(report.markdownCount, 0);
  EXPECT_TRUE(report.duplicateGroups.isEmpty());
  EXPECT_TRUE(report.tinyItems.isEmpty());
  EXPECT_EQ(report.recoverableBytes(), 0);
}

TEST_F(StorageReportTest, SumsGroupsAndRecoverableBytes) {
  const QString root = temp.path("library");
  const QImage picture = test::documentScreen(0);
  ScreenshotItem newer = makeItem(1'000'000, 0x0F0F, 1);
  ScreenshotItem older = makeItem(2'000'000, 0x0F0F, 2);
  // A near-duplicate that is also tiny: counted once.
  ScreenshotItem tinyTwin = makeItem(20'000, 0x0F0E, 3);
  for (ScreenshotItem *copy : {&newer, &older, &tinyTwin})
    givePicture(*copy, root, picture);
  ScreenshotItem video = makeItem(10'000, std::nullopt, 4, 1920, 1080, "mov");
  ScreenshotItem unrelated = makeItem(500'000, 0x7FFF'0000'0000'0000, 5);
  unrelated.userEditedMarkdown = QString(""); // present, even empty
  ScreenshotItem withMarkdown = makeItem(400'000, std::nullopt, 6);
  withMarkdown.markdownText = "# Notes";
  ScreenshotItem trashed = makeItem(3'000'000, 0x0F0F, 7, 100, 100);

  const QList<ScreenshotItem> alive{newer, older, tinyTwin, video, unrelated, withMarkdown};
  const StorageReport report = StorageReport::compute(alive, {trashed}, root);
  EXPECT_EQ(report.totalCount, 6);
  EXPECT_EQ(report.totalBytes, 1'000'000 + 2'000'000 + 20'000 + 10'000 + 500'000 + 400'000);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_EQ(report.trashBytes, 3'000'000);
  EXPECT_EQ(report.markdownCount, 2);

  ASSERT_EQ(report.duplicateGroups.size(), 1);
  const QList<ScreenshotItem> &group = report.duplicateGroups[0];
  ASSERT_EQ(group.size(), 3);
  EXPECT_EQ(group[0].id, newer.id);
  EXPECT_EQ(group[1].id, older.id);
  EXPECT_EQ(group[2].id, tinyTwin.id);

  // The video has no hash and joins no group, but is tiny by size; the trashed item is
  // neither grouped nor tiny.
  ASSERT_EQ(report.tinyItems.size(), 2);
  EXPECT_EQ(report.tinyItems[0].id, tinyTwin.id);
  EXPECT_EQ(report.tinyItems[1].id, video.id);

  EXPECT_EQ(report.recoverableBytes(), 2'000'000 + 20'000 + 10'000 + 3'000'000);
}

TEST_F(StorageReportTest, DirectorySizeSkipsHiddenEntries) {
  const QString folder = temp.path("library/Thumbnails");
  writeBytes(folder + "/a.jpg", 1000);
  writeBytes(folder + "/nested/b.jpg", 250);
  writeBytes(folder + "/.hidden.jpg", 5000);
  writeBytes(folder + "/.cache/c.jpg", 7000);
  EXPECT_EQ(StorageReport::directorySize(folder), 1250);
  EXPECT_EQ(StorageReport::directorySize(temp.path("nothing here")), 0);
}

TEST_F(StorageReportTest, AnalyzeReadsTheStoreAndTheThumbnailFolder) {
  QDir().mkpath(temp.path("store"));
  PersistenceStack stack(false, temp.path("store/Library.store"));
  ScreenshotRepository repo(stack);
  const QString root = temp.path("library");
  // Items without a thumbnail: their pictures are looked at in the originals.
  auto add = [&](std::int64_t bytes, std::int64_t hash, bool deleted) {
    const QString rel = QStringLiteral("Originals/2026/12/%1.png").arg(uuidString(newUuid()));
    QDir().mkpath(root + "/Originals/2026/12");
    EXPECT_TRUE(test::documentScreen(3).save(root + "/" + rel));
    const QUuid id =
        repo.importScreenshot(
                test::ScreenshotDraftBuilder().named("x.png").storedAt(rel).bytes(bytes))
            .id;
    repo.update(id, [&](ScreenshotItem &item) {
      item.perceptualHash = hash;
      item.setOcrStatus(ProcessingStatus::done);
    });
    if (deleted)
      repo.softDelete(id);
    return id;
  };
  add(100'000, 1, false);
  add(200'000, 1, false);
  add(300'000, 1, true);
  writeBytes(root + "/Thumbnails/one.jpg", 4096);

  QThreadPool pool;
  auto future = StorageReport::analyze(repo, root, {}, true, &pool);
  ASSERT_TRUE(test::spinFuture(future));
  const StorageReport report = future.result();
  EXPECT_EQ(report.totalCount, 2);
  EXPECT_EQ(report.totalBytes, 300'000);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_EQ(report.trashBytes, 300'000);
  EXPECT_EQ(report.thumbnailBytes, 4096);
  ASSERT_EQ(report.duplicateGroups.size(), 1);
  EXPECT_EQ(report.duplicateGroups[0].size(), 2);
  EXPECT_EQ(report.recoverableBytes(), report.duplicateGroups[0][1].fileSize + report.trashBytes);
}

namespace {
class HubStorageReportTest : public test::HubTest {};
} // namespace

TEST_F(HubStorageReportTest, HubAnswersWithTheReportOfItsLibrary) {
  const QUuid read = addItem(QStringLiteral("One"), QDateTime(), "png", QString(), true);
  hub->screenshots().update(
      read, [](ScreenshotItem &item) { item.setOcrStatus(ProcessingStatus::done); });
  const QUuid deleted = addItem(QStringLiteral("Two"));
  hub->screenshots().softDelete(deleted);
  auto future = hub->analyzeStorage();
  test::await(future);
  const AppServices::StorageReport report = future.result();
  EXPECT_EQ(report.totalCount, 1);
  EXPECT_EQ(report.trashCount, 1);
  EXPECT_GT(report.thumbnailBytes, 0);
  EXPECT_EQ(report.tinyItems.size(), 1); // 40 × 30 pixels
}

namespace {

// One mail-and-terminal-like window: the same chrome around whatever lines it shows, so that
// screens of different text hash alike.
QImage screen(const QStringList &lines) {
  QImage image(1000, 640, QImage::Format_RGB32);
  image.fill(QColor("#FFFFFF"));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 1000, 36), QColor("#2E3440"));
  p.fillRect(QRect(0, 36, 220, 604), QColor("#ECEFF4"));
  p.fillRect(QRect(220, 36, 780, 28), QColor("#D8DEE9"));
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(15);
  p.setFont(font);
  p.setPen(QColor("#4C566A"));
  for (int i = 0; i < 6; ++i)
    p.drawText(QPoint(18, 72 + i * 30),
               QStringList{"Inbox", "Drafts", "Sent", "Archive", "Notes", "Trash"}[i]);
  p.setPen(QColor("#111111"));
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QPoint(240, 96 + i * 24), lines[i]);
  return image;
}

const QStringList kGitLog{
    "commit 4f2a9c1d8e7b6a5f4e3d2c1b0a9f8e7d6c5b4a39",
    "Author: Sam Ortega <sam@example.org>",
    "Date:   Mon Dec 14 17:27:03 2026 +0100",
    "",
    "    Keep the watcher's folder list in step with the store",
    "",
    "commit 9b8a7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a08",
    "Author: Dana Whitfield <dana@example.org>",
    "Date:   Mon Dec 14 15:02:44 2026 +0100",
    "",
    "    Name the folders the first import reads",
    "",
    "commit 1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b",
    "Author: Sam Ortega <sam@example.org>",
    "Date:   Sun Dec 13 21:40:19 2026 +0100",
    "",
    "    Retry a file that changed since its last attempt",
    "",
    "commit 0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f10",
    "Author: Dana Whitfield <dana@example.org>",
    "Date:   Sun Dec 13 10:11:52 2026 +0100",
};

// Same layout, other text.
const QList<QStringList> kOtherScreens{
    {"LS(1)                     User Commands                    LS(1)",
     "",
     "NAME",
     "       ls - list directory contents",
     "",
     "SYNOPSIS",
     "       ls [OPTION]... [FILE]...",
     "",
     "DESCRIPTION",
     "       List information about the FILEs (the current directory",
     "       by default). Sort entries alphabetically if none of",
     "       -cftuvSUX nor --sort is specified.",
     "",
     "       Mandatory arguments to long options are mandatory for",
     "       short options too.",
     "",
     "       -a, --all",
     "              do not ignore entries starting with .",
     "",
     "       -A, --almost-all",
     "              do not list implied . and .."},
    {"LS(1)                     User Commands                    LS(1)",
     "",
     "       --author",
     "              with -l, print the author of each file",
     "",
     "       -b, --escape",
     "              print C-style escapes for nongraphic characters",
     "",
     "       --block-size=SIZE",
     "              with -l, scale sizes by SIZE when printing them;",
     "              e.g., '--block-size=M'; see SIZE format below",
     "",
     "       -B, --ignore-backups",
     "              do not list implied entries ending with ~",
     "",
     "       -c     with -lt: sort by, and show, ctime (time of last",
     "              change of file status information); with -l:",
     "              show ctime and sort by name; otherwise: sort by",
     "              ctime, newest first",
     "",
     "       -C     list entries by columns"},
    {"CP(1)                     User Commands                    CP(1)",
     "",
     "NAME",
     "       cp - copy files and directories",
     "",
     "SYNOPSIS",
     "       cp [OPTION]... [-T] SOURCE DEST",
     "       cp [OPTION]... SOURCE... DIRECTORY",
     "",
     "DESCRIPTION",
     "       Copy SOURCE to DEST, or multiple SOURCE(s) to DIRECTORY.",
     "",
     "       Mandatory arguments to long options are mandatory for",
     "       short options too.",
     "",
     "       -a, --archive",
     "              same as -dR --preserve=all",
     "",
     "       --attributes-only",
     "              don't copy the file data, just the attributes",
     "       --backup[=CONTROL]"},
    {"From: Dana Whitfield <dana@northwind.example>",
     "To: team@northwind.example",
     "Subject: Harbour schedule for Thursday",
     "Date: Mon, 14 Dec 2026 09:12:40 +0100",
     "",
     "Hi all,",
     "",
     "the ferry leaves at 07:40 from pier 3 on Thursday, so please be",
     "at the harbour office by 07:15. Bring the signed forms for the",
     "customs check and your badges.",
     "",
     "Lunch is on the island; the return ferry is at 16:20. If the",
     "weather turns, we move everything to Friday and I will write",
     "again on Wednesday evening.",
     "",
     "The cargo list is attached. Check your crates against it",
     "before we leave and tell me what is missing.",
     "",
     "Thanks,",
     "Dana"},
    {"Order #10482 confirmed",
     "Placed on 12 December 2026 at 18:03",
     "",
     "Ship to: Sam Ortega, 14 Mill Lane, Riverside",
     "Delivery: standard, 2 to 4 working days",
     "",
     "Qty  Item                                   Price",
     "1    USB-C cable, braided, 2 m             9.99",
     "2    AA batteries, rechargeable, 4 pack   21.98",
     "1    Laptop stand, aluminium               34.50",
     "1    Desk lamp with dimmer                 27.00",
     "3    Notebook, dotted, A5                  11.85",
     "",
     "Subtotal                                   105.32",
     "Shipping                                     4.90",
     "Total                                      110.22",
     "",
     "Paid with card ending 4417",
     "Questions? Reply to this message or call our",
     "support line on weekdays from 9 to 17."},
};

} // namespace

// Copies of one screen (saved again, re-encoded, resized, a few pixels changed) group with the
// newest; screens of the same layout with other text hash alike but never group, nor chain.
TEST_F(StorageReportTest, SimilarGroupsHoldCopiesOfOneScreenNotScreensOfOneLayout) {
  // Saved where the library keeps its originals.
  const QString folder = temp.path("library/Originals/2026/12");
  QDir().mkpath(folder);
  const QImage original = screen(kGitLog);
  struct Shot {
    QString name;
    QImage image;
    const char *format;
    bool copy;
  };
  QList<Shot> shots{{"original.png", original, "PNG", true},
                    {"reencoded.jpg", original, "JPEG", true},
                    {"resized.png",
                     original.scaled(800, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                     "PNG", true}};
  // A mark painted on the screen makes another picture.
  QImage touched = original;
  QPainter(&touched).fillRect(QRect(900, 600, 5, 4), Qt::red);
  shots.append({"touched.png", touched, "PNG", false});
  for (qsizetype i = 0; i < kOtherScreens.size(); ++i)
    shots.append({QStringLiteral("other%1.png").arg(i), screen(kOtherScreens[i]), "PNG", false});

  QDir().mkpath(temp.path("store"));
  PersistenceStack stack(false, temp.path("store/Library.store"));
  ScreenshotRepository repo(stack);
  QList<QUuid> ids;
  QList<qint64> hashes;
  QList<QString> texts;
  QList<QImage> pictures;
  for (qsizetype i = 0; i < shots.size(); ++i) {
    const QString path = folder + "/" + shots[i].name;
    ASSERT_TRUE(shots[i].image.save(path, shots[i].format, 70));
    const std::optional<qint64> hash = PerceptualHash::dHash(path);
    ASSERT_TRUE(hash);
    const OCROutput ocr = OCREngine::recognize(path, {QStringLiteral("en")});
    const QUuid id =
        repo.importScreenshot(test::ScreenshotDraftBuilder()
                                  .named(shots[i].name)
                                  .storedAt("Originals/2026/12/" + shots[i].name)
                                  .bytes(QFileInfo(path).size())
                                  .size(shots[i].image.width(), shots[i].image.height())
                                  .type(QFileInfo(path).suffix())
                                  // The original is the newest, the others follow in order.
                                  .captured(QDateTime::currentDateTimeUtc().addSecs(-60 * i)))
            .id;
    const QString thumb = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(id));
    ThumbnailGenerator::generate(path, temp.path("library/" + thumb),
                                 ThumbnailGenerator::maxPixelSize);
    repo.update(id, [&](ScreenshotItem &item) {
      item.perceptualHash = *hash;
      item.thumbnailRelPath = thumb;
      item.setOcrStatus(ProcessingStatus::done);
    });
    pictures.append(*ImageLikeness::greyCopy(temp.path("library/" + thumb)));
    repo.saveOCRResult(id, OCRResult::create(newUuid(), ocr.rawText, "[]", {}, ocr.meanConfidence,
                                             ocr.engineVersion, QDateTime::currentDateTimeUtc(),
                                             false, std::nullopt));
    ids.append(id);
    hashes.append(*hash);
    texts.append(ocr.rawText);
  }

  // What tells the two kinds apart, against the original: the hash does not, the recognised
  // texts do, and so do the pictures.
  int hashedAlike = 0;
  for (qsizetype i = 1; i < shots.size(); ++i) {
    const int bits = PerceptualHash::hammingDistance(hashes[0], hashes[i]);
    const double words = CleanupHeuristics::textSimilarity(texts[0], texts[i]);
    std::cout << qPrintable(shots[i].name) << ": hash bits " << bits << ", word pairs " << words
              << ", picture difference " << ImageLikeness::difference(pictures[0], pictures[i])
              << "\n";
    if (shots[i].name == "touched.png") {
      // Alike in hash, text and thumbnail: only the original tells it apart.
      EXPECT_LE(bits, CleanupHeuristics::nearDuplicateThreshold);
      EXPECT_TRUE(ImageLikeness::agree(pictures[0], pictures[i]));
    } else if (shots[i].copy) {
      EXPECT_LE(bits, CleanupHeuristics::nearDuplicateThreshold);
      EXPECT_GE(words, CleanupHeuristics::textAgreement);
      EXPECT_TRUE(ImageLikeness::agree(pictures[0], pictures[i]));
    } else {
      hashedAlike += bits <= CleanupHeuristics::nearDuplicateThreshold ? 1 : 0;
      EXPECT_LT(words, CleanupHeuristics::textAgreement);
      EXPECT_FALSE(ImageLikeness::agree(pictures[0], pictures[i]));
    }
  }
  ASSERT_GE(hashedAlike, 1) << "the layout alone makes another screen hash alike";

  QThreadPool pool;
  auto future = StorageReport::analyze(repo, temp.path("library"), {}, true, &pool);
  ASSERT_TRUE(test::spinFuture(future));
  const StorageReport report = future.result();
  ASSERT_EQ(report.duplicateGroups.size(), 1);
  QList<QUuid> grouped;
  for (const ScreenshotItem &item : report.duplicateGroups[0])
    grouped.append(item.id);
  EXPECT_EQ(grouped, ids.mid(0, 3));
}

namespace {

// A library folder of real files: each capture saved in its format, its thumbnail made and its
// hash taken by the import's own code, its text known to be read or still pending.
struct RenderedLibrary {
  QString root;
  QList<ScreenshotItem> items;
  QHash<QUuid, QString> texts;

  ScreenshotItem &add(const QString &name, const QImage &image, const char *format, int quality,
                      const QString &text) {
    ScreenshotItem item;
    item.id = newUuid();
    const QString extension = QString::fromLatin1(format).toLower() == "jpeg" ? "jpg" : "png";
    item.managedRelPath = QStringLiteral("Originals/%1.%2").arg(uuidString(item.id), extension);
    item.thumbnailRelPath = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(item.id));
    item.originalFilename = name;
    QDir().mkpath(root + "/Originals");
    const QString path = root + "/" + item.managedRelPath;
    EXPECT_TRUE(image.save(path, format, quality));
    ThumbnailGenerator::generate(path, root + "/" + *item.thumbnailRelPath,
                                 ThumbnailGenerator::maxPixelSize);
    item.perceptualHash = PerceptualHash::dHash(path);
    EXPECT_TRUE(item.perceptualHash);
    item.width = image.width();
    item.height = image.height();
    item.fileSize = QFileInfo(path).size();
    item.fileType = extension;
    item.captureDate = QDateTime::currentDateTimeUtc().addSecs(-items.size());
    items.append(item);
    if (!text.isEmpty())
      texts.insert(item.id, text);
    return items.last();
  }

  // The items with the first `read` of them read (their texts stored, "done") and the rest still
  // being read.
  QList<ScreenshotItem> readUpTo(qsizetype read) const {
    QList<ScreenshotItem> list = items;
    for (qsizetype i = 0; i < list.size(); ++i)
      list[i].setOcrStatus(i < read ? ProcessingStatus::done : ProcessingStatus::pending);
    return list;
  }
  QHash<QUuid, QString> textsUpTo(qsizetype read) const {
    QHash<QUuid, QString> known;
    for (qsizetype i = 0; i < read && i < items.size(); ++i)
      if (texts.contains(items[i].id))
        known.insert(items[i].id, texts.value(items[i].id));
    return known;
  }
};

QList<QList<QString>> groupNames(const StorageReport &report) {
  QList<QList<QString>> names;
  for (const QList<ScreenshotItem> &group : report.duplicateGroups) {
    QList<QString> list;
    for (const ScreenshotItem &item : group)
      list.append(item.originalFilename);
    names.append(list);
  }
  return names;
}

} // namespace

// Thirty pages of one reader window with different text, a black and a gradient screen (whose
// hashes carry nothing), and two true copies of the first page (resized by a pixel, re-encoded
// as JPEG): only the copies are offered, at every point while the texts are read and after.
TEST_F(StorageReportTest, OnlyTrueCopiesAreOfferedWhileTextsAreReadAndAfter) {
  RenderedLibrary library{temp.path("library"), {}, {}};
  const QImage first = test::documentScreen(0);
  library.add("page 1.png", first, "PNG", -1, test::pageLines(0).join('\n'));
  for (int page = 1; page < 30; ++page)
    library.add(QStringLiteral("page %1.png").arg(page + 1), test::documentScreen(page), "PNG", -1,
                test::pageLines(page).join('\n'));
  library.add("black.png", test::flatScreen(Qt::black), "PNG", -1, {});
  library.add("gradient.png", test::verticalGradientScreen(), "PNG", -1, {});
  library.add("page 1 resized.png",
              first.scaled(first.width() - 1, first.height(), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation),
              "PNG", -1, test::pageLines(0).join('\n'));
  library.add("page 1 re-encoded.jpg", first, "JPEG", 80, test::pageLines(0).join('\n'));
  const qsizetype count = library.items.size();

  // The layout alone brings distinct pages within the hash threshold, and the two textless
  // screens hash the same: the fault shows without a second look.
  auto hashOf = [&](qsizetype i) { return *library.items[i].perceptualHash; };
  int nearPages = 0;
  for (qsizetype i = 0; i < 30; ++i)
    for (qsizetype j = i + 1; j < 30; ++j)
      nearPages +=
          PerceptualHash::isNearDuplicate(hashOf(i), hashOf(j), StorageReport::duplicateThreshold);
  EXPECT_GE(nearPages, 10);
  EXPECT_EQ(PerceptualHash::hammingDistance(hashOf(30), hashOf(31)), 0);

  const QList<QList<QString>> copies{{"page 1.png", "page 1 resized.png", "page 1 re-encoded.jpg"}};
  // Texts arrive in import order; at every point between none and all read, the copies read
  // so far are offered together and nothing else is.
  for (qsizetype read = 0; read <= count; ++read) {
    SCOPED_TRACE(read);
    const StorageReport report =
        StorageReport::compute(library.readUpTo(read), {}, library.root, library.textsUpTo(read));
    EXPECT_EQ(report.pendingTextCount, count - read);
    QList<QString> copiesRead;
    for (const qsizetype copy : {0, 32, 33})
      if (copy < read)
        copiesRead.append(library.items[copy].originalFilename);
    EXPECT_EQ(groupNames(report),
              copiesRead.size() >= 2 ? QList<QList<QString>>{copiesRead} : QList<QList<QString>>{});
  }

  // With automatic recognition off the texts may never come: the pictures alone decide.
  const StorageReport unread =
      StorageReport::compute(library.readUpTo(0), {}, library.root, {}, {}, false);
  EXPECT_EQ(unread.pendingTextCount, 0);
  EXPECT_EQ(groupNames(unread), copies);
}

// Small captures taken to be read (an error message, a tracking number) are not accidental once
// their text shows words; ones still being read wait for it.
TEST_F(StorageReportTest, SmallCapturesWithWordsAreNotAccidental) {
  RenderedLibrary library{temp.path("library"), {}, {}};
  const QString error = "Error: the file could not be saved (disk full)";
  const QString tracking = "Tracking number 1Z 999 AA1 01 2345 6784";
  QImage message(900, 44, QImage::Format_RGB32);
  message.fill(QColor("#FDECEA"));
  QImage strip(1200, 120, QImage::Format_RGB32);
  strip.fill(Qt::white);
  for (auto [image, text, size] :
       {std::tuple{&message, error, 18}, std::tuple{&strip, tracking, 40}}) {
    QPainter p(image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    p.setFont(font);
    p.drawText(image->rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter, text);
  }
  library.add("error.png", message, "PNG", -1, error);
  library.add("tracking.png", strip, "PNG", -1, tracking);
  library.add("sliver.png", QImage(message).scaled(900, 30), "PNG", -1, "l");
  library.add("dot.png", QImage(strip).scaled(60, 40), "PNG", -1, {});
  auto tinyNames = [](const StorageReport &report) {
    QList<QString> names;
    for (const ScreenshotItem &item : report.tinyItems)
      names.append(item.originalFilename);
    return names;
  };
  const StorageReport read =
      StorageReport::compute(library.readUpTo(4), {}, library.root, library.texts);
  EXPECT_EQ(tinyNames(read), (QList<QString>{"sliver.png", "dot.png"}));
  const StorageReport waiting =
      StorageReport::compute(library.readUpTo(2), {}, library.root, library.textsUpTo(2));
  EXPECT_TRUE(tinyNames(waiting).isEmpty());
  EXPECT_EQ(waiting.pendingTextCount, 2);
}

namespace {

// A library in a real store: each capture saved below Originals, given its thumbnail and hash by
// the import's own code, its text read by the engine and stored only once it is "read".
class StoredLibrary {
public:
  explicit StoredLibrary(const QString &folder)
      : root_(folder + "/library"), stack_(false, prepared(folder) + "/Library.store"),
        repo_(stack_) {}

  void add(const QString &name, const QImage &image, const char *format = "PNG", int quality = -1) {
    const QString extension = QString::fromLatin1(format) == "JPEG" ? "jpg" : "png";
    const QString rel = QStringLiteral("Originals/%1.%2").arg(uuidString(newUuid()), extension);
    QDir().mkpath(root_ + "/Originals");
    const QString path = root_ + "/" + rel;
    ASSERT_TRUE(image.save(path, format, quality));
    const std::optional<qint64> hash = PerceptualHash::dHash(path);
    ASSERT_TRUE(hash);
    const QUuid id =
        repo_
            .importScreenshot(
                test::ScreenshotDraftBuilder()
                    .named(name)
                    .storedAt(rel)
                    .bytes(QFileInfo(path).size())
                    .size(image.width(), image.height())
                    .type(extension)
                    // Listed newest first in the order added.
                    .captured(QDateTime::currentDateTimeUtc().addSecs(-60 * names_.size())))
            .id;
    const QString thumbnail = QStringLiteral("Thumbnails/%1.jpg").arg(uuidString(id));
    ThumbnailGenerator::generate(path, root_ + "/" + thumbnail, ThumbnailGenerator::maxPixelSize);
    repo_.update(id, [&](ScreenshotItem &item) {
      item.perceptualHash = *hash;
      item.thumbnailRelPath = thumbnail;
      item.setOcrStatus(ProcessingStatus::pending);
    });
    ids_.append(id);
    names_.append(name);
    paths_.append(path);
  }

  // Reads the texts of the next items in the order added, as the text reader would.
  void readUpTo(qsizetype count) {
    for (; read_ < std::min(count, ids_.size()); ++read_) {
      const OCROutput ocr = OCREngine::recognize(paths_[read_], {QStringLiteral("en")});
      repo_.saveOCRResult(ids_[read_],
                          OCRResult::create(newUuid(), ocr.rawText, "[]", {}, ocr.meanConfidence,
                                            ocr.engineVersion, QDateTime::currentDateTimeUtc(),
                                            false, std::nullopt));
      repo_.update(ids_[read_],
                   [](ScreenshotItem &item) { item.setOcrStatus(ProcessingStatus::done); });
    }
  }

  // The report's groups by name, each group in order and the groups sorted.
  std::vector<std::string> offered(bool textsComing = true) {
    QThreadPool pool;
    auto future = StorageReport::analyze(repo_, root_, {}, textsComing, &pool);
    // Unoptimised and instrumented builds take a while over fifty originals.
    EXPECT_TRUE(test::spinFuture(future, 600000));
    std::vector<std::string> groups;
    for (const QList<ScreenshotItem> &group : future.result().duplicateGroups) {
      QStringList names;
      for (const ScreenshotItem &item : group)
        names.append(names_.at(ids_.indexOf(item.id)));
      groups.push_back(names.join(" + ").toStdString());
    }
    std::sort(groups.begin(), groups.end());
    return groups;
  }

  const QStringList &names() const { return names_; }
  qsizetype read() const { return read_; }
  qint64 hashOf(qsizetype i) { return *repo_.find(ids_[i])->perceptualHash; }

private:
  static QString prepared(const QString &folder) {
    QDir().mkpath(folder + "/store");
    return folder + "/store";
  }
  QString root_;
  PersistenceStack stack_;
  ScreenshotRepository repo_;
  QList<QUuid> ids_;
  QStringList names_, paths_;
  qsizetype read_ = 0;
};

} // namespace

// Look-alike screens (one line, word, digit or message apart; blank screens of near colours) whose
// hashes are near are never offered as one capture; every true copy of a capture is offered with
// it, in a real store, before the texts are read, while they are read and after.
TEST_F(StorageReportTest, LookAlikesAreNeverOfferedTrueCopiesAlwaysAre) {
  StoredLibrary library(temp.path("cleanup"));
  // Two captures with all their copies, added first so that each is read before its copies.
  const QString passed = QStringLiteral("100% tests passed, 0 tests failed out of 12   PASSED");
  const struct {
    QString name;
    QImage image;
  } originals[] = {
      {"terminal", test::terminalScreen(passed, true, 1.0, 1)},
      {"invoice", test::invoiceScreen(QStringLiteral("512.07"), 2.0)},
  };
  QList<QStringList> families;
  for (const auto &original : originals) {
    library.add(original.name, original.image);
    families.append({original.name});
  }
  // The double-density pairs are left to the pictures' own test: they add time, not cases.
  QList<test::LookAlikePair> pairs = test::lookAlikePairs();
  pairs.removeIf([](const test::LookAlikePair &pair) {
    return QString::fromLatin1(pair.name).startsWith("high-density");
  });
  const QList<test::TrueCopy> copies = test::trueCopies();
  // Copies and look-alikes interleaved, so that both are read at every stage.
  for (qsizetype i = 0; i < std::max(pairs.size(), copies.size()); ++i) {
    for (qsizetype f = 0; f < families.size() && i < copies.size(); ++f) {
      const QString name = families[f].first() + ", " + copies[i].name;
      library.add(name, copies[i].make(originals[f].image), copies[i].format, copies[i].quality);
      families[f].append(name);
    }
    if (i < pairs.size()) {
      library.add(QStringLiteral("%1 (first)").arg(pairs[i].name), pairs[i].first);
      library.add(QStringLiteral("%1 (second)").arg(pairs[i].name), pairs[i].second);
    }
  }

  // Without a closer look most look-alikes would pass: their hashes are near.
  int nearPairs = 0;
  for (qsizetype i = 0; i < library.names().size(); ++i)
    if (library.names()[i].endsWith(" (first)"))
      nearPairs += PerceptualHash::isNearDuplicate(library.hashOf(i), library.hashOf(i + 1),
                                                   StorageReport::duplicateThreshold);
  EXPECT_GE(nearPairs, pairs.size() * 3 / 4);

  // The groups expected once the first `read` items are read: each capture that is read with
  // its copies read so far.
  auto expected = [&](qsizetype read) {
    std::vector<std::string> groups;
    for (const QStringList &family : families) {
      QStringList group;
      for (const QString &name : family)
        if (library.names().indexOf(name) < read)
          group.append(name);
      if (group.size() >= 2)
        groups.push_back(group.join(" + ").toStdString());
    }
    std::sort(groups.begin(), groups.end());
    return groups;
  };
  const qsizetype count = library.names().size();
  for (const qsizetype read : {qsizetype(0), count / 2, count}) {
    SCOPED_TRACE(read);
    library.readUpTo(read);
    EXPECT_EQ(library.offered(), expected(read));
  }
}
