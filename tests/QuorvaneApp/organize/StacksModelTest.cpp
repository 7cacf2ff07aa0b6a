/*
 * Checks the stack list and the detail of one stack, and what both do to the library. StacksModel
 * and StackDetailModel are wired to the same store, services and AppModel, so an action in one
 * shows in the other once settle() has run. make() adds the member items and the stack itself. The
 * last test also brings in ProjectsModel and compares the banner text when the store cannot be
 * written.
 */
#include "QuorvaneApp/organize/StacksModel.h"
#include "QuorvaneApp/organize/ProjectsModel.h"
#include "QuorvaneApp/organize/StackDetailModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "HubFixture.h"
#include "ReadOnlyStore.h"

#include <QFile>

using namespace quorvane;

namespace {
class StacksModelTest : public test::HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    for (auto *wiring : {&list.wiring(), &detail.wiring()}) {
      wiring->setStore(store.get());
      wiring->setServices(hub.get());
      wiring->setAppModel(&app);
    }
  }
  void settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
  // Members are titled by index and dated one second apart, and n runs on across calls: a first
  // stack of two gets 12:00:01 and 12:00:02, the next starts at 12:00:03. The returned stack is a
  // copy from creation time; later renames or state changes do not show in it.
  ScreenshotStack make(const QString &title, const QString &source, int members = 2) {
    QList<QUuid> ids;
    for (int i = 0; i < members; ++i)
      ids.append(addItem(title + QString::number(i), base.addSecs(++n)));
    const ScreenshotStack stack = hub->stacks().createStack(title, ids, source);
    settle();
    return stack;
  }
  QStringList titles() {
    QStringList out;
    for (const auto &row : list.rows())
      out.append(row.title);
    return out;
  }
  const QDateTime base = QDateTime::fromString("2026-03-02T12:00:00Z", Qt::ISODate);
  int n = 0;
  AppModel app;
  StacksModel list;
  StackDetailModel detail;
};
} // namespace

TEST_F(StacksModelTest, ListsStacksThatAreNotDismissedNewestFirst) {
  const ScreenshotStack old = make("Old", StackRepository::manualSource);
  const ScreenshotStack hint = make("Hint", StackRepository::suggestedSource);
  const ScreenshotStack gone = make("Gone", StackRepository::suggestedSource);
  const ScreenshotStack odd = make("Odd", StackRepository::manualSource, 3);
  store->database().exec(QStringLiteral("UPDATE ScreenshotStack SET state = 'pondering' WHERE"
                                        " title = 'Odd'"));
  list.dismiss(uuidString(gone.id));
  settle();
  EXPECT_EQ(titles(), (QStringList{"Odd", "Hint", "Old"})); // unknown states stay listed
  // Row 1 is Hint, between Odd and Old. Accepting it below clears the suggested flag and leaves it
  // in that row.
  EXPECT_TRUE(list.data(list.index(1), StacksModel::SuggestedRole).toBool());
  EXPECT_EQ(list.data(list.index(0), StacksModel::SubtitleRole).toString(), "3 screenshots");

  list.accept(uuidString(hint.id));
  hub->stacks().setCombinedMarkdown(old.id, QString()); // an empty text is still a text
  settle();
  EXPECT_FALSE(list.data(list.index(1), StacksModel::SuggestedRole).toBool());
  EXPECT_EQ(list.data(list.index(2), StacksModel::SubtitleRole).toString(),
            "2 screenshots \u00B7 combined");

  // The detail shows while its stack is listed; the id outlives the stack.
  list.setOpenedId(uuidString(hint.id));
  EXPECT_TRUE(list.detailShown());
  // Hint was accepted before, and dismissing still takes it off the list. detailShown() depends on
  // that listing, while openedId() keeps what was set.
  list.dismiss(uuidString(hint.id));
  settle();
  EXPECT_FALSE(list.detailShown());
  EXPECT_EQ(list.openedId(), uuidString(hint.id));
  EXPECT_EQ(odd.title, "Odd");
}

TEST_F(StacksModelTest, RenameCommitsOnlyAChangedTrimmedTitle) {
  const ScreenshotStack stack = make("Session", StackRepository::manualSource);
  detail.setStackId(uuidString(stack.id));
  ASSERT_TRUE(detail.exists());
  struct Case {
    QString typed;
    bool renamed;
    QString stored;
  };
  // The rows build on each other: the third renames the stack, and the fourth is refused because
  // its trimmed text equals that new title.
  const QList<Case> cases = {
      {"Session", false, "Session"}, // unchanged
      {" \t ", false, "Session"},    // blank
      {"  Research pass\t", true, "Research pass"},
      {"Research pass ", false, "Research pass"}, // Return then focus loss: one rename
  };
  for (const Case &c : cases) {
    EXPECT_EQ(detail.commitRename(c.typed), c.renamed) << c.typed.toStdString();
    settle();
    EXPECT_EQ(detail.title(), c.stored);
  }
  EXPECT_EQ(list.rows().first().title, "Research pass");
}

TEST_F(StacksModelTest, CombineCopyExportAndDissolve) {
  // The slash matters for the export below, where the suggested file name becomes Chat - part.md.
  const ScreenshotStack stack = make("Chat / part", StackRepository::manualSource, 3);
  detail.setStackId(uuidString(stack.id));
  const QList<QUuid> members = detail.members()->ids();
  ASSERT_EQ(members.size(), 3);
  EXPECT_EQ(detail.countText(), "3 screenshots");
  EXPECT_EQ(detail.combineLabel(), "Combine into Markdown");
  // No member has text to turn into Markdown: nothing is stored.
  hub->screenshots().update(members[0], [](ScreenshotItem &) {});
  detail.combine();
  settle();
  EXPECT_FALSE(detail.combined());

  // The middle member is left without text, which must not stop the others from being combined in
  // member order.
  setOCR(members[0], {"first page"});
  setOCR(members[2], {"last page"});
  detail.combine();
  settle();
  ASSERT_TRUE(detail.combined());
  EXPECT_EQ(detail.combineLabel(), "Recombine");
  EXPECT_TRUE(detail.combinedText().startsWith("# Chat / part\n\n"));
  EXPECT_LT(detail.combinedText().indexOf("first page"),
            detail.combinedText().indexOf("last page"));

  // An empty stored text still exports, as an empty file under the title's name.
  hub->stacks().setCombinedMarkdown(stack.id, QString());
  settle();
  EXPECT_TRUE(detail.combined());
  QString suggested;
  const QString target = temp.path("out.md");
  // Stands in for the save dialog: it notes the suggested name and answers at once with a ready
  // future. Both locals are captured by reference, so they must outlive the export.
  hub->markdown().chooseSaveLocation = [&](const QString &name) {
    suggested = name;
    return QtFuture::makeReadyFuture(std::optional<QString>(target));
  };
  detail.exportMarkdown();
  // The file may appear after exportMarkdown() returns, hence the wait. Its existence is enough to
  // wait for, as the expected size is 0.
  ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(target); }, 10000));
  EXPECT_EQ(suggested, "Chat - part.md");
  EXPECT_EQ(QFileInfo(target).size(), 0);

  // The search leaves a stack's members whole.
  app.search()->setText("first");
  // The last member's text is "last page", so a search for "first" that reached the detail would
  // leave fewer than three.
  EXPECT_EQ(detail.members()->count(), 3);

  detail.dissolve();
  settle();
  EXPECT_FALSE(detail.exists());
  EXPECT_EQ(detail.members()->count(), 0);
  EXPECT_EQ(hub->items(members).size(), 3);
  EXPECT_TRUE(list.rows().isEmpty());
}

// What the organising screens do for the user says so when the store refuses it, and changes
// nothing.
TEST_F(StacksModelTest, ActionsTheStoreRefusesAreTold) {
  const ScreenshotStack suggested = make("Hint", StackRepository::suggestedSource);
  const Project project = hub->organization().createProject("Client");
  ProjectsModel projects;
  projects.wiring().setStore(store.get());
  projects.wiring().setServices(hub.get());
  projects.wiring().setAppModel(&app);
  detail.setStackId(uuidString(suggested.id));
  settle();
  const QString stackId = uuidString(suggested.id);
  const QString projectId = uuidString(project.id);
  struct Case {
    const char *sentence;
    std::function<void()> act;
  };
  // The store refuses these actions one by one, so the stack and the project are still there for
  // the next: dismiss does not take away what rename and dissolve act on.
  const std::vector<Case> cases = {
      {"Couldn't keep the stack: ", [&] { list.accept(stackId); }},
      {"Couldn't dismiss the stack: ", [&] { list.dismiss(stackId); }},
      {"Couldn't rename the stack: ", [&] { EXPECT_FALSE(detail.commitRename("Renamed")); }},
      {"Couldn't dissolve the stack: ", [&] { detail.dissolve(); }},
      {"Couldn't archive the project: ", [&] { projects.setArchived(projectId, true); }},
      {"Couldn't delete the project: ", [&] { projects.remove(projectId); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sentence);
    // Cleared so that a message left by the case before cannot pass for this one.
    hub->banner().setTransientMessageText({});
    {
      test::ReadOnlyStore readOnly(*store);
      c.act();
    }
    const QString message = hub->banner().transientMessageText();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.sentence))) << message.toStdString();
    EXPECT_TRUE(message.contains("can only be read")) << message.toStdString();
  }
  // Read again from the store, because suggested and project are copies that could not show a
  // change.
  const std::optional<ScreenshotStack> kept = hub->stacks().find(suggested.id);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->title, "Hint");
  EXPECT_EQ(kept->state, "suggested");
  const std::optional<Project> stillThere = hub->organization().findProject("Client");
  ASSERT_TRUE(stillThere.has_value());
  EXPECT_FALSE(stillThere->isArchived);
}
