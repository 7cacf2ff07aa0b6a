/*
 * Follows Markdown from recognised text to the store, the search index, the clipboard and exported
 * files, for single items and for stacks. Text the user wrote takes precedence over generated
 * text, and copying or exporting uses whichever is in effect. Stacks join the text of their
 * members in capture order and store the result. Writes go to the store at once when it is free
 * and wait in userWrites() when it is busy, so the tests on a free store read results back
 * directly. The save dialog is replaced through chooseSaveLocation, which returns a future.
 */
#include "BusyStore.h"
#include "HubFixture.h"

#include "PersistenceKit/SettingsRepository.h"
#include "StacksKit/OverlapMerger.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace quorvane;
using quorvane::test::await;

namespace {

// The clipboard is shared by the whole process, so a test that expects no copy first sets a marker
// text and then looks for it.
class MarkdownActionsTest : public test::HubTest {
protected:
  QString clipboard() const { return QGuiApplication::clipboard()->text(); }
  void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
  // Loads, changes and saves the settings as a whole, so the other values stay as they were.
  void setDefaultMode(MarkdownMode mode) {
    SettingsRepository settings(*store);
    SettingsData data = settings.load();
    data.markdown.defaultMode = mode;
    settings.save(data);
  }
  // The save dialog answers with this path (none = cancelled) and remembers its suggestion.
  void answerSaveDialog(std::optional<QString> path) {
    // The future is finished before it is returned, so exporting does not wait for an answer. Each
    // call records its suggestion, and an empty list afterwards proves that no dialog was asked
    // for.
    hub->markdown().chooseSaveLocation = [this, path](const QString &suggested) {
      suggestions.append(suggested);
      return QtFuture::makeReadyFuture(path);
    };
  }
  // A file that cannot be opened reads as empty text, so compare the result with text that is not
  // empty.
  static QString readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // A manual stack of the items, made at once on a free store.
  std::optional<ScreenshotStack> stackOf(const QList<QUuid> &ids) {
    std::optional<ScreenshotStack> made;
    // The callback writes to a local variable and therefore has to run before this function
    // returns. That holds only while the store is free, so do not use this helper under a
    // BusyStore. If no stack is made the result stays empty.
    hub->markdown().createManualStack(ids, [&made](const auto &stack) { made = stack; });
    return made;
  }
  // File names offered to the save dialog, in the order of the calls.
  QStringList suggestions;
};

TEST_F(MarkdownActionsTest, GenerateStoresMarkdownOrSkipsWithoutText) {
  const QUuid id = addItem(QStringLiteral("Notes"));
  setOCR(id, {QStringLiteral("First line of text"), QStringLiteral("Second line here")});
  EXPECT_TRUE(hub->markdown().generateMarkdown(id, MarkdownMode::exact));
  ScreenshotItem stored = item(id);
  // The exact mode keeps the recognised lines as they are, joined by a line break.
  EXPECT_EQ(stored.markdownText, QStringLiteral("First line of text\nSecond line here"));
  EXPECT_EQ(stored.markdownModeRaw, QStringLiteral("exact"));
  EXPECT_EQ(stored.markdownStatus(), ProcessingStatus::done);
  EXPECT_EQ(searchIDs(QStringLiteral("second")), QList<QUuid>{id});

  const QUuid video = addItem(QStringLiteral("clip"), {}, "mov");
  setClipboard(QStringLiteral("untouched"));
  EXPECT_FALSE(hub->markdown().generateMarkdown(video, MarkdownMode::clean));
  // Having no text is recorded as skipped, and no empty Markdown is stored in its place.
  EXPECT_EQ(item(video).markdownStatus(), ProcessingStatus::skipped);
  EXPECT_FALSE(item(video).markdownText.has_value());
  hub->markdown().copyMarkdown(video);
  EXPECT_EQ(clipboard(), QStringLiteral("untouched"));
}

TEST_F(MarkdownActionsTest, CopyGeneratesInTheDefaultModeWhenNothingExists) {
  setDefaultMode(MarkdownMode::aiReady);
  const QUuid id = addItem(QStringLiteral("Receipt"));
  setOCR(id, {QStringLiteral("Total due today")});
  hub->markdown().copyMarkdown(id);
  // Copying also stores what it generated, under the mode from the settings.
  EXPECT_EQ(item(id).markdownModeRaw, QStringLiteral("aiReady"));
  EXPECT_EQ(clipboard(), *item(id).markdownText);
}

// While another program holds the store, Generate and Copy Markdown leave the window turning:
// the copy has the text at once, and the store takes it (and the index finds it) once let go.
TEST_F(MarkdownActionsTest, GeneratingWaitsForABusyStoreWithoutHoldingTheWindow) {
  // In exact mode the result equals the recognised line, so the expected clipboard text can be
  // written out.
  setDefaultMode(MarkdownMode::exact);
  const QUuid id = addItem(QStringLiteral("Harbour"));
  setOCR(id, {QStringLiteral("Ferry timetable north pier")});
  const QUuid other = addItem(QStringLiteral("Pier"));
  setOCR(other, {QStringLiteral("Second ferry notice")});
  setClipboard(QStringLiteral("before"));
  {
    // The store is held until the end of this block, so everything checked inside happens while
    // the writes cannot go through.
    test::BusyStore busy(*store);
    test::LoopTicks loop;
    EXPECT_TRUE(hub->markdown().generateMarkdown(id, MarkdownMode::exact));
    hub->markdown().copyMarkdown(other);
    EXPECT_EQ(clipboard(), QStringLiteral("Second ferry notice"));
    // Both calls have returned although nothing is written yet; their changes are queued.
    EXPECT_TRUE(hub->userWrites().waiting());
    test::spinFor(400);
    EXPECT_TRUE(loop.turned());
    // Reading still works and shows the old state. A wait of this length is not reported to the
    // user as an error either.
    EXPECT_FALSE(item(id).markdownText.has_value());
    EXPECT_FALSE(hub->banner().transientMessage().has_value());
  }
  // The queue has to be empty before the store is read again, since the writes are done from the
  // event loop.
  ASSERT_TRUE(test::spinUntil([&] { return !hub->userWrites().waiting(); }, 10000));
  EXPECT_EQ(item(id).markdownText, QStringLiteral("Ferry timetable north pier"));
  EXPECT_EQ(item(id).markdownStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(other).markdownText, QStringLiteral("Second ferry notice"));
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  EXPECT_EQ(searchIDs(QStringLiteral("timetable")), QList<QUuid>{id});
}

TEST_F(MarkdownActionsTest, SaveAndRevertUserMarkdown) {
  const QUuid id = addItem(QStringLiteral("Edited"));
  setOCR(id, {QStringLiteral("Generated words")});
  hub->markdown().generateMarkdown(id, MarkdownMode::exact);

  hub->markdown().saveUserMarkdown(id, QStringLiteral("handwritten words"));
  // Saving the same text again is not dropped: two saves give two revisions.
  hub->markdown().saveUserMarkdown(id, QStringLiteral("handwritten words"));
  EXPECT_EQ(MarkdownActions::effectiveMarkdown(item(id)), QStringLiteral("handwritten words"));
  const QList<TextRevision> revisions = hub->screenshots().revisions(id);
  ASSERT_EQ(revisions.size(), 2);
  EXPECT_EQ(revisions[0].kind, QStringLiteral("markdownEdit"));
  EXPECT_EQ(revisions[1].content, QStringLiteral("handwritten words"));
  EXPECT_EQ(searchIDs(QStringLiteral("handwritten")), QList<QUuid>{id});
  // The index entry carries the text in effect, not the generated one.
  EXPECT_EQ(hub->searchUpkeep().searchEntry(item(id)).markdown,
            QStringLiteral("handwritten words"));

  // Generating again keeps the user's text in front.
  hub->markdown().generateMarkdown(id, MarkdownMode::clean);
  EXPECT_EQ(MarkdownActions::effectiveMarkdown(item(id)), QStringLiteral("handwritten words"));

  // An empty edit is still the effective text.
  hub->markdown().saveUserMarkdown(id, QString());
  // With the marker in place, an empty clipboard shows that the empty text was really copied. Had
  // the empty edit counted as no edit, the generated text would be there instead.
  setClipboard(QStringLiteral("before"));
  hub->markdown().copyMarkdown(id);
  EXPECT_EQ(clipboard(), QString());

  // Removes the user's text altogether, so the text generated last is in effect again and the
  // index entry follows it.
  hub->markdown().revertUserMarkdown(id);
  EXPECT_FALSE(item(id).userEditedMarkdown.has_value());
  EXPECT_EQ(MarkdownActions::effectiveMarkdown(item(id)), item(id).markdownText);
  // Two saves of the same text and the empty one make three; neither generating nor reverting adds
  // a revision.
  EXPECT_EQ(hub->screenshots().revisions(id).size(), 3);
  EXPECT_EQ(hub->searchUpkeep().searchEntry(item(id)).markdown, item(id).markdownText.value());
}

TEST_F(MarkdownActionsTest, CopyTextPrefersCleanText) {
  const QUuid id = addItem(QStringLiteral("Text"));
  setOCR(id, {QStringLiteral("raw words")}, QStringLiteral("clean words"));
  hub->markdown().copyText(id);
  EXPECT_EQ(clipboard(), QStringLiteral("clean words"));

  const QUuid emptyClean = addItem(QStringLiteral("Empty"));
  // Clean text that is present but empty still takes precedence: there is no fall back to the raw
  // lines, and with nothing to copy the clipboard is left alone.
  setOCR(emptyClean, {QStringLiteral("raw only")}, QString(""));
  setClipboard(QStringLiteral("kept"));
  hub->markdown().copyText(emptyClean);
  hub->markdown().copyText(addItem(QStringLiteral("no text")));
  EXPECT_EQ(clipboard(), QStringLiteral("kept"));
}

TEST_F(MarkdownActionsTest, ExportWritesTheTextReadAfterTheDialog) {
  const QUuid id = addItem(QStringLiteral("Plan: 10/12"));
  hub->markdown().saveUserMarkdown(id, QStringLiteral("old text"));
  const QString target = temp.path("out/plan.md");
  QDir().mkpath(temp.path("out"));

  // The dialog is answered later; an edit made meanwhile is what gets written.
  QPromise<std::optional<QString>> answer;
  hub->markdown().chooseSaveLocation = [&](const QString &suggested) {
    suggestions.append(suggested);
    return answer.future();
  };
  // The dialog is still open when this returns, because its future has no result yet. The edit on
  // the next line falls into that gap.
  auto written = hub->markdown().exportMarkdown(id);
  hub->markdown().saveUserMarkdown(id, QStringLiteral("new text"));
  // A promise has to be started before it takes a result, and finished before whoever waits for it
  // can go on.
  answer.start();
  answer.addResult(std::optional<QString>(target));
  answer.finish();
  await(written);
  EXPECT_TRUE(written.result());
  // The name comes from the title, with the colon and the slash turned into hyphens.
  EXPECT_EQ(suggestions, QStringList{QStringLiteral("Plan- 10-12.md")});
  EXPECT_EQ(readFile(target), QStringLiteral("new text"));

  // Cancelled: nothing written. No Markdown at all: no dialog.
  answerSaveDialog(std::nullopt);
  // Removes the file of the first export, so that its absence afterwards says something about the
  // cancelled one.
  QFile::remove(target);
  auto cancelled = hub->markdown().exportMarkdown(id);
  await(cancelled);
  EXPECT_FALSE(cancelled.result());
  EXPECT_FALSE(QFile::exists(target));
  suggestions.clear();
  auto nothing = hub->markdown().exportMarkdown(addItem(QStringLiteral("bare")));
  await(nothing);
  EXPECT_FALSE(nothing.result());
  EXPECT_TRUE(suggestions.isEmpty());
}

TEST_F(MarkdownActionsTest, ManualStackOrdersByCaptureAndNeedsTwoItems) {
  const QDateTime base = QDateTime::currentDateTime();
  // Added and passed on in a different order than they were captured, so that neither order can
  // pass for the right one.
  const QUuid late = addItem(QStringLiteral("late"), base.addSecs(4 * 60));
  const QUuid early = addItem(QStringLiteral("early"), base);
  const QUuid middle = addItem(QStringLiteral("middle"), base.addSecs(2 * 60));

  // A single item is refused through the return value, and the callback must not run at all.
  EXPECT_FALSE(hub->markdown().createManualStack({late}, [](const auto &) { ADD_FAILURE(); }));
  const auto stack = stackOf({late, early, middle});
  ASSERT_TRUE(stack.has_value());
  EXPECT_EQ(stack->sourceType, QStringLiteral("manual"));
  EXPECT_EQ(stack->state, QStringLiteral("accepted"));
  // The title is built from the earliest capture time, which is that of the second id in the list.
  EXPECT_EQ(stack->title, MarkdownActions::manualStackTitle(base));
  EXPECT_TRUE(stack->title.startsWith(QStringLiteral("Stack \u00B7 ")));
  QList<QUuid> order;
  for (const ScreenshotItem &member : hub->stacks().orderedMembers(stack->id))
    order.append(member.id);
  EXPECT_EQ(order, (QList<QUuid>{early, middle, late}));
}

TEST_F(MarkdownActionsTest, CombinedMarkdownJoinsMembersAndIsStored) {
  // Set to a mode other than clean, so that the mode found on the members shows that combining
  // ignores this setting.
  setDefaultMode(MarkdownMode::aiReady);
  const QDateTime base = QDateTime::currentDateTime();
  const QUuid first = addItem(QStringLiteral("one"), base);
  const QUuid second = addItem(QStringLiteral("two"), base.addSecs(60));
  const QUuid third = addItem(QStringLiteral("three"), base.addSecs(120));
  // The last line here is the first line of the next item, as in two captures of one scrolled
  // page.
  setOCR(first, {QStringLiteral("Alpha paragraph line"), QStringLiteral("Shared seam line text")});
  setOCR(second, {QStringLiteral("Shared seam line text"), QStringLiteral("Beta paragraph line")});
  // This member has no recognised text; what the user wrote is enough for it to take part.
  hub->markdown().saveUserMarkdown(third, QStringLiteral("User written part"));
  const auto stack = stackOf({first, second, third});
  ASSERT_TRUE(stack.has_value());

  const auto combined = hub->markdown().generateCombinedMarkdown(stack->id);
  ASSERT_TRUE(combined.has_value());
  const QString firstPart = item(first).markdownText.value();
  const QString secondPart = item(second).markdownText.value();
  // The stack's title becomes the heading, followed by an empty line and the merged parts. The
  // expected text is built from the stored Markdown, because combining has just generated it for
  // the first two members.
  EXPECT_EQ(*combined, QStringLiteral("# ") + stack->title + "\n\n" +
                           OverlapMerger::merge({firstPart, secondPart, "User written part"}, 40));
  // The line repeated at the seam appears once; every member contributes.
  EXPECT_EQ(combined->count(QStringLiteral("Shared seam line text")), 1);
  EXPECT_TRUE(combined->contains(QStringLiteral("Alpha paragraph line")));
  EXPECT_TRUE(combined->contains(QStringLiteral("Beta paragraph line")));
  EXPECT_TRUE(combined->endsWith(QStringLiteral("User written part")));
  EXPECT_EQ(item(first).markdownModeRaw, QStringLiteral("clean")); // not the default mode
  // What is returned is also what is stored on the stack.
  EXPECT_EQ(hub->stacks().find(stack->id)->combinedMarkdown, combined);

  // Copying uses the stored text.
  hub->stacks().setCombinedMarkdown(stack->id, QStringLiteral("stored text"));
  hub->markdown().copyCombinedMarkdown(stack->id);
  EXPECT_EQ(clipboard(), QStringLiteral("stored text"));
}

TEST_F(MarkdownActionsTest, StackWithoutTextGivesNothingToCopyOrExport) {
  const QUuid a = addItem(QStringLiteral("a"));
  const QUuid b = addItem(QStringLiteral("b"));
  const auto stack = stackOf({a, b});
  ASSERT_TRUE(stack.has_value());
  // Without any text there is no result, not a document made of the heading alone, and nothing is
  // stored.
  EXPECT_FALSE(hub->markdown().generateCombinedMarkdown(stack->id).has_value());
  EXPECT_FALSE(hub->stacks().find(stack->id)->combinedMarkdown.has_value());
  setClipboard(QStringLiteral("kept"));
  hub->markdown().copyCombinedMarkdown(stack->id);
  EXPECT_EQ(clipboard(), QStringLiteral("kept"));
  // The dialog would accept if it were asked, so the missing file is due to the missing text and
  // not to a cancelled dialog.
  answerSaveDialog(temp.path("never.md"));
  auto exported = hub->markdown().exportCombinedMarkdown(stack->id);
  await(exported);
  EXPECT_FALSE(exported.result());
  EXPECT_TRUE(suggestions.isEmpty());
}

TEST_F(MarkdownActionsTest, StackExportKeepsColonsItemExportDoesNot) {
  const QUuid a = addItem(QStringLiteral("a"));
  const QUuid b = addItem(QStringLiteral("b"));
  // Only a has text. b adds nothing to the export, not even a blank section.
  hub->markdown().saveUserMarkdown(a, QStringLiteral("part a"));
  const auto stack = stackOf({a, b});
  ASSERT_TRUE(stack.has_value());
  hub->stacks().rename(stack->id, QStringLiteral("Meeting 10:15/notes"));
  const QString target = temp.path("stack.md");
  answerSaveDialog(target);
  // No combined text was generated beforehand, so the export has to make it itself, under the new
  // title.
  auto exported = hub->markdown().exportCombinedMarkdown(stack->id);
  await(exported);
  EXPECT_TRUE(exported.result());
  // For a stack only the slash is replaced in the file name. The heading inside the file keeps the
  // title unchanged.
  EXPECT_EQ(suggestions, QStringList{QStringLiteral("Meeting 10:15-notes.md")});
  EXPECT_EQ(readFile(target), QStringLiteral("# Meeting 10:15/notes\n\npart a"));

  // The same title on a single item loses its colon as well: 10:15/notes becomes 10-15-notes.
  ScreenshotItem sameTitle;
  sameTitle.title = QStringLiteral("Meeting 10:15/notes");
  EXPECT_EQ(MarkdownActions::exportFilename(sameTitle), QStringLiteral("Meeting 10-15-notes.md"));
}

} // namespace
