#include "StacksKit/StackDetector.h"

#include "LibraryKit/PerceptualHash.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane {
namespace {

const QDateTime kBase = QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00Z"), Qt::ISODate);

// Collects the log lines of the stacks category while alive.
class LogCapture {
public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QList<std::pair<QtMsgType, QString>> &lines() {
    static QList<std::pair<QtMsgType, QString>> collected;
    return collected;
  }

private:
  static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArray(context.category) == "com.quorvane.app.stacks")
      lines().append({type, message});
  }
  QtMessageHandler previous_ = nullptr;
};

class StackDetectorTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("lib"));
    stack = std::make_unique<PersistenceStack>(false, temp.path("lib/Library.store"));
    items = std::make_unique<ScreenshotRepository>(*stack);
    stacks = std::make_unique<StackRepository>(*stack);
  }

  QUuid makeItem(int seconds, std::optional<QString> app, const QString &text = {}) {
    const QUuid id = items
                         ->importScreenshot(test::ScreenshotDraftBuilder()
                                                .size(100 + seconds, 10) // sizes never agree
                                                .captured(kBase.addSecs(seconds))
                                                .fromApp(app))
                         .id;
    if (!text.isEmpty())
      items->saveOCRResult(id, OCRResult::create(newUuid(), text, "[]", {}, 0.9, "test", kBase,
                                                 false, std::nullopt));
    return id;
  }

  QList<QUuid> members(const QUuid &stackID) {
    QList<QUuid> ids;
    for (const ScreenshotItem &item : stacks->orderedMembers(stackID))
      ids << item.id;
    return ids;
  }

  std::unique_ptr<PersistenceStack> stack;
  std::unique_ptr<ScreenshotRepository> items;
  std::unique_ptr<StackRepository> stacks;
};

TEST_F(StackDetectorTest, StoresEachChainAsASuggestedStack) {
  // Newest first in the store; the chain is in capture order. 300 s apart: text decides.
  const QString page = "Quarterly report revenue figures margin outlook";
  const QUuid a = makeItem(0, std::nullopt, page);
  const QUuid b = makeItem(300, QStringLiteral("Okular"), page);
  const QUuid c = makeItem(600, std::nullopt, page);
  const QUuid lone = makeItem(5000, QStringLiteral("Okular"));
  const QUuid deleted = makeItem(700, std::nullopt, page);
  items->softDelete(deleted);

  LogCapture log;
  StackDetector(*stack).run();

  const QList<ScreenshotStack> all = stacks->fetchAll(true);
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].title, QStringLiteral("Related session \u00B7 3 screenshots"));
  EXPECT_EQ(all[0].sourceType, "suggested");
  EXPECT_EQ(all[0].state, "suggested");
  EXPECT_EQ(members(all[0].id), (QList<QUuid>{a, b, c}));
  EXPECT_FALSE(items->find(lone)->stackID);
  EXPECT_FALSE(items->find(deleted)->stackID);
  ASSERT_EQ(LogCapture::lines().size(), 1);
  EXPECT_EQ(LogCapture::lines()[0].first, QtInfoMsg);
  EXPECT_EQ(LogCapture::lines()[0].second,
            QStringLiteral("Suggested stack: Related session \u00B7 3 screenshots"));

  // Stacked items take no part in a later run; two new ones of one app form their own stack.
  const QUuid d = makeItem(9000, QStringLiteral("Kate"));
  const QUuid e = makeItem(9030, QStringLiteral("Kate"));
  StackDetector(*stack).run();
  const QList<ScreenshotStack> after = stacks->fetchAll(true);
  ASSERT_EQ(after.size(), 2);
  const auto kate = std::find_if(after.begin(), after.end(), [](const ScreenshotStack &s) {
    return s.title == QStringLiteral("Kate session \u00B7 2 screenshots");
  });
  ASSERT_NE(kate, after.end());
  EXPECT_EQ(members(kate->id), (QList<QUuid>{d, e}));
}

TEST_F(StackDetectorTest, AGroupingTheUserDeletedOrDissolvedIsNotSuggestedAgain) {
  auto chain = [&](int start) {
    return QList<QUuid>{makeItem(start, QStringLiteral("Kate")),
                        makeItem(start + 30, QStringLiteral("Kate")),
                        makeItem(start + 60, QStringLiteral("Kate"))};
  };
  auto onlyStack = [&] {
    const QList<ScreenshotStack> all = stacks->fetchAll(true);
    EXPECT_EQ(all.size(), 1);
    return all.value(0);
  };

  // "Delete Stack".
  const QList<QUuid> deleted = chain(0);
  StackDetector(*stack).run();
  const ScreenshotStack first = onlyStack();
  ASSERT_EQ(members(first.id), deleted);
  stacks->dissolve(first.id);

  // Dissolved by taking members out one by one (the first removal leaves a stack of two).
  const QList<QUuid> dissolved = chain(5000);
  StackDetector(*stack).run();
  const ScreenshotStack second = onlyStack();
  ASSERT_EQ(members(second.id), dissolved);
  stacks->remove(dissolved.at(0), second.id);
  ASSERT_TRUE(stacks->find(second.id).has_value());
  stacks->remove(dissolved.at(1), second.id);
  ASSERT_FALSE(stacks->find(second.id).has_value());

  // Also after a restart, neither grouping comes back.
  stacks.reset();
  items.reset();
  stack = std::make_unique<PersistenceStack>(false, temp.path("lib/Library.store"));
  items = std::make_unique<ScreenshotRepository>(*stack);
  stacks = std::make_unique<StackRepository>(*stack);
  StackDetector(*stack).run();
  StackDetector(*stack).run();
  EXPECT_TRUE(stacks->fetchAll(true).isEmpty());
  for (const QUuid &id : deleted + dissolved.mid(1))
    EXPECT_TRUE(stacks->declinedItems().contains(id));

  // New captures are still suggested, and the user may still group declined items by hand.
  const QList<QUuid> fresh = chain(9000);
  StackDetector(*stack).run();
  EXPECT_EQ(members(onlyStack().id), fresh);
  const ScreenshotStack manual =
      stacks->createStack(QStringLiteral("Mine"), deleted.mid(0, 2), StackRepository::manualSource);
  EXPECT_EQ(members(manual.id), deleted.mid(0, 2));
}

// Chains are read on a connection of their own (another thread's) and stored later: what changed
// in between is respected, and a stopped read suggests nothing.
TEST_F(StackDetectorTest, ChainsReadEarlierLeaveOutWhatChangedBeforeTheyAreStored) {
  const auto chain = [&](int start, const QString &app) {
    return QList<QUuid>{makeItem(start, app), makeItem(start + 30, app), makeItem(start + 60, app)};
  };
  const QList<QUuid> kept = chain(0, QStringLiteral("Kate"));
  const QList<QUuid> thinned = chain(5000, QStringLiteral("Okular"));
  const QList<QUuid> taken = chain(10000, QStringLiteral("Gimp"));
  const QList<QUuid> declined = chain(15000, QStringLiteral("Krita"));

  SqliteDatabase reader = PersistenceStack::openReader(temp.path("lib/Library.store"));
  EXPECT_TRUE(StackDetector::suggest(reader, [] { return true; }).isEmpty());
  const QList<QList<QUuid>> chains = StackDetector::suggest(reader);
  EXPECT_EQ(chains, (QList<QList<QUuid>>{kept, thinned, taken, declined}));

  // Meanwhile: one item goes to Recently Deleted, two join a stack by hand, a grouping of the
  // last three is dissolved (they are declined).
  items->softDelete(thinned.at(1));
  stacks->createStack(QStringLiteral("Mine"), taken.mid(0, 2), StackRepository::manualSource);
  stacks->dissolve(
      stacks->createStack(QStringLiteral("Gone"), declined, StackRepository::manualSource).id);

  StackDetector(*stack).store(chains);
  QHash<QString, QList<QUuid>> suggested;
  for (const ScreenshotStack &made : stacks->fetchAll(true))
    if (made.sourceType == StackRepository::suggestedSource)
      suggested.insert(made.title, members(made.id));
  EXPECT_EQ(suggested, (QHash<QString, QList<QUuid>>{
                           {QStringLiteral("Kate session \u00B7 3 screenshots"), kept},
                           {QStringLiteral("Okular session \u00B7 2 screenshots"),
                            QList<QUuid>{thinned.at(0), thinned.at(2)}}}));
  EXPECT_FALSE(items->find(taken.at(2))->stackID);
}

TEST_F(StackDetectorTest, FewerThanTwoUnstackedItemsMakeNothing) {
  StackDetector(*stack).run();
  makeItem(0, QStringLiteral("Kate"));
  StackDetector(*stack).run();
  EXPECT_TRUE(stacks->fetchAll(true).isEmpty());
}

TEST_F(StackDetectorTest, AStackThatCannotBeCreatedIsLoggedAsAnError) {
  makeItem(0, QStringLiteral("Kate"));
  makeItem(30, QStringLiteral("Kate"));
  stack->database().exec(
      QStringLiteral("CREATE TEMP TRIGGER refuse_stacks BEFORE INSERT ON ScreenshotStack "
                     "BEGIN SELECT RAISE(ABORT, 'stacks refused'); END"));

  LogCapture log;
  StackDetector(*stack).run();
  EXPECT_TRUE(stacks->fetchAll(true).isEmpty());
  ASSERT_EQ(LogCapture::lines().size(), 1);
  EXPECT_EQ(LogCapture::lines()[0].first, QtCriticalMsg);
  EXPECT_TRUE(LogCapture::lines()[0].second.contains("Kate session \u00B7 2 screenshots"));
  EXPECT_FALSE(LogCapture::lines()[0].second.startsWith("Suggested stack"));
}

} // namespace
} // namespace quorvane
