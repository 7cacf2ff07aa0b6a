/*
 * Drives the inspector over a real store: a test writes to the store or calls an action, lets the
 * event loop run and reads what details() then holds. The primary selection in AppModel decides
 * which item is shown, and the hub's services supply its data. Categories, projects, tags and
 * notes are changed through ItemOrganization, which is tied to the inspector to know the item on
 * show. Actions carry an item id as text, so one meant for an item that has since left the view
 * can be told apart. Tests that need other AI options detach the inspector, rebuild the hub and
 * attach it again.
 */
#include "BusyStore.h"
#include "HubFixture.h"
#include "ReadOnlyStore.h"
#include "TypedText.h"

#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/inspector/ItemOrganization.h"
#include "QuorvaneApp/inspector/TextDrafts.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/ChangeBatcher.h"

#include "AIKit/AIProviderError.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/SettingsRepository.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class InspectorDetailsTest : public test::HubTest {
protected:
  // The order counts: the interval is set before the base class sets up, and the services are
  // wired after it, when there is a hub to point to.
  void SetUp() override {
    // These tests write and look at once: every store change is shown as it comes.
    ChangeBatcher::setIntervalForNew(std::chrono::milliseconds(0));
    HubTest::SetUp();
    inspector.wiring().setAppModel(&model);
    inspector.wiring().setServices(hub.get());
    organization.setInspector(&inspector);
    organization.setTagDrafts(&tagDrafts);
    organization.setNoteDrafts(&noteDrafts);
  }

  void TearDown() override {
    // The interval is static, so without this the zero would carry over into later tests of the
    // same process.
    ChangeBatcher::setIntervalForNew(ChangeBatcher::defaultInterval);
    HubTest::TearDown();
  }

  // Makes the item both the whole selection and the primary one; the inspector follows the
  // primary.
  void show(const QUuid &id) { model.itemSelection()->setSelectedIDs({id}, id); }
  const InspectorItem &details() const { return inspector.details(); }
  QString id() const { return inspector.itemId(); }
  QStringList factLabels() const {
    QStringList labels;
    for (const QVariant &row : details().facts)
      labels.append(row.toMap().value("label").toString());
    return labels;
  }
  // A missing row gives a null string, so comparing with real text fails instead of passing
  // unnoticed.
  QString fact(const QString &label) const {
    for (const QVariant &row : details().facts)
      if (row.toMap().value("label") == label)
        return row.toMap().value("value").toString();
    return {};
  }
  // Runs two rounds, so that work started by an event of the first round gets a chance to finish
  // in the second.
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // True when the editor would close: the store took the text before the call returned.
  bool saveMarkdown(const QString &id, const QString &text) {
    bool saved = false;
    // There is no context object, so the lambda runs directly inside the emit. Once true, the flag
    // stays true, even if a signal for another id follows.
    const QMetaObject::Connection said = QObject::connect(
        &inspector, &InspectorDetails::markdownSaved,
        [&saved, id](const QString &savedFor) { saved = saved || savedFor == id; });
    inspector.saveUserMarkdown(id, text);
    // The lambda refers to the local flag, so it must be disconnected before the function returns.
    // The signal can also come later, as it does when the store is busy, and would then write to a
    // variable that is gone.
    QObject::disconnect(said);
    return saved;
  }

  // Members are destroyed in reverse order, so the organization goes before the drafts and the
  // inspector it was given pointers to, and the inspector before the model.
  AppModel model;
  InspectorDetails inspector;
  TextDrafts tagDrafts;
  TextDrafts noteDrafts;
  ItemOrganization organization;
};

TEST_F(InspectorDetailsTest, ShowsThePrimarySelectionOrNothing) {
  EXPECT_FALSE(inspector.hasItem());
  const QUuid a = addItem(std::nullopt);
  // Selected but not primary: membership in the selection alone isn't enough to show an item.
  model.itemSelection()->setSelectedIDs({a}, std::nullopt);
  EXPECT_FALSE(inspector.hasItem());
  show(QUuid::createUuid()); // an id without a record
  EXPECT_FALSE(inspector.hasItem());
  show(a);
  ASSERT_TRUE(inspector.hasItem());
  EXPECT_EQ(id(), uuidString(a));

  // A soft-deleted item that is still the primary selection is shown.
  hub->screenshots().softDelete(a);
  settle();
  EXPECT_TRUE(inspector.hasItem());

  // Without services there is nothing to show.
  InspectorDetails bare;
  // The model still has the same primary item, so what makes the difference here is the lack of
  // services.
  bare.wiring().setAppModel(&model);
  EXPECT_FALSE(bare.hasItem());
}

TEST_F(InspectorDetailsTest, TitleSummaryActionsAndFacts) {
  const QUuid a = addItem(std::nullopt);
  show(a);
  // The item has no title, so the original file name takes its place, and that isn't marked as
  // coming from the cloud.
  EXPECT_EQ(details().title, item(a).originalFilename);
  EXPECT_FALSE(details().titleIsCloud);
  EXPECT_FALSE(details().hasSummary);
  // The order of the rows is part of the check. "Source" is there because the item still has an
  // app name; clearing it further down removes the row.
  EXPECT_EQ(factLabels(), QStringList({"Source", "Captured", "Imported", "Original file",
                                       "Dimensions", "File size", "State", "Text recognition"}));
  EXPECT_EQ(fact("Dimensions"), QString::fromUtf8("40 × 30"));
  EXPECT_EQ(fact("Text recognition"), "Waiting");
  EXPECT_EQ(InspectorDetails::formatDimensions(3024, 1964), QString::fromUtf8("3024 × 1964"));

  // Sets the title and the summary with their provenance in one write. The summary is present but
  // empty, which differs from the absent one above, where hasSummary was false.
  hub->screenshots().update(a, [](ScreenshotItem &i) {
    i.title = QStringLiteral("Checkout page");
    i.titleProvenanceRaw = QStringLiteral("cloud");
    i.summary = QString();
    i.summaryProvenanceRaw = QStringLiteral("cloud");
    i.sourceAppName = std::nullopt;
  });
  settle();
  EXPECT_EQ(details().title, "Checkout page");
  EXPECT_TRUE(details().titleIsCloud);
  EXPECT_TRUE(details().hasSummary); // an empty summary still shows its box
  EXPECT_EQ(details().summaryLabel, "AI Summary");
  EXPECT_FALSE(factLabels().contains("Source"));

  EXPECT_EQ(details().archiveTitle, "Archive");
  // The button names the menu command's key; the command only archives, so "To Inbox" has none.
  EXPECT_EQ(details().archiveKey, "Ctrl+E");
  inspector.toggleArchive(id());
  settle();
  EXPECT_EQ(details().archiveTitle, "To Inbox");
  EXPECT_EQ(details().archiveKey, QString());
  EXPECT_EQ(fact("State"), "Archived");
  inspector.toggleArchive(id());
  settle();
  EXPECT_EQ(fact("State"), "Inbox");

  // The title names what the next press will do, so it reads "Unfavorite" once the item is a
  // favorite.
  inspector.toggleFavorite(id());
  settle();
  EXPECT_EQ(details().favoriteTitle, "Unfavorite");

  // Delete asks nothing, moves the item away and leaves the placeholder.
  inspector.deleteItem(id());
  settle();
  // The record still exists with a deletion date. As a soft-deleted primary item would still be
  // shown, the placeholder depends on the action clearing the primary selection as well.
  EXPECT_TRUE(item(a).deletedDate.has_value());
  EXPECT_FALSE(inspector.hasItem());
  EXPECT_FALSE(model.itemSelection()->primarySelectedID().has_value());
}

TEST_F(InspectorDetailsTest, ActionsForAnItemNoLongerShownDoNothing) {
  const QUuid a = addItem(QStringLiteral("A"));
  const QUuid b = addItem(QStringLiteral("B"));
  const Category receipts = hub->organization().createCategory("Receipts", std::nullopt);
  const Project alpha = hub->organization().createProject("alpha");
  const Project zeta = hub->organization().createProject("zeta");
  // Gives A one of everything, so that the calls below have something they could wrongly remove.
  hub->organization().assign(receipts.id, a);
  hub->organization().add(a, alpha.id);
  hub->organization().tag(a, QStringLiteral("kept"));
  const Note kept = hub->organization().addNote(a, QStringLiteral("kept"), QStringLiteral("user"));
  show(a);
  // Keeps A's id from the time it was shown, as a field would when the selection moves on while
  // the user is typing.
  const QString typedFor = id();
  show(b);
  EXPECT_FALSE(test::typeTag(organization, typedFor, QStringLiteral("urgent")));
  EXPECT_FALSE(test::typeNote(organization, typedFor, QStringLiteral("call back")));
  organization.assignCategory(typedFor, QString());
  // A belongs to alpha and not to zeta, so the two calls aim at both directions of the toggle,
  // removing and adding.
  organization.toggleProject(typedFor, uuidString(alpha.id));
  organization.toggleProject(typedFor, uuidString(zeta.id));
  organization.removeTag(typedFor, QStringLiteral("kept"));
  organization.deleteNote(typedFor, uuidString(kept.id));
  inspector.toggleFavorite(typedFor);
  inspector.deleteItem(typedFor);
  settle();
  EXPECT_EQ(item(a).categoryID, receipts.id);
  EXPECT_EQ(hub->organization().projects(a).size(), 1);
  EXPECT_EQ(hub->organization().tags(a).size(), 1);
  EXPECT_EQ(hub->organization().notes(a).size(), 1);
  // B is checked as well, because an action that ignored its id and worked on the item now shown
  // would change B instead.
  EXPECT_FALSE(item(b).categoryID.has_value());
  EXPECT_TRUE(hub->organization().projects(b).isEmpty());
  EXPECT_TRUE(hub->organization().tags(b).isEmpty());
  EXPECT_TRUE(hub->organization().notes(b).isEmpty());
  for (const QUuid &each : {a, b}) {
    EXPECT_FALSE(item(each).isFavorite);
    EXPECT_FALSE(item(each).deletedDate.has_value());
  }
  EXPECT_EQ(model.itemSelection()->primarySelectedID(), b);

  // Without an inspector there is no item shown to file.
  ItemOrganization detached;
  // This id does belong to the item on show, so the refusal can't come from an outdated id.
  EXPECT_FALSE(test::typeTag(detached, id(), QStringLiteral("urgent")));
  detached.toggleProject(id(), uuidString(zeta.id));
  EXPECT_TRUE(hub->organization().tags(b).isEmpty());
  EXPECT_TRUE(hub->organization().projects(b).isEmpty());
}

// Each item keeps its own unsent note; empty text drops it, an id that names no item is ignored.
TEST(TextDraftsTest, OneDraftPerItem) {
  TextDrafts drafts;
  const QString a = uuidString(QUuid::createUuid());
  const QString b = uuidString(QUuid::createUuid());
  drafts.setDraft(a, QStringLiteral("Ask about the refund"));
  // Blank isn't empty: two spaces are kept as typed. Dropping A's draft at the end must leave this
  // one alone.
  drafts.setDraft(b, QStringLiteral("  "));
  drafts.setDraft(QStringLiteral("not an id"), QStringLiteral("lost"));
  EXPECT_EQ(drafts.draft(a), QStringLiteral("Ask about the refund"));
  EXPECT_EQ(drafts.draft(b), QStringLiteral("  "));
  EXPECT_EQ(drafts.draft(QStringLiteral("not an id")), QString());
  drafts.setDraft(a, QString());
  EXPECT_EQ(drafts.draft(a), QString());
  EXPECT_EQ(drafts.draft(b), QStringLiteral("  "));
}

TEST_F(InspectorDetailsTest, CopiedOnlyWhenSomethingWasCopied) {
  const QUuid a = addItem(QStringLiteral("A"));
  show(a);
  // Puts known text on the clipboard, so the check after the refused copies can tell that they
  // left it untouched.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_FALSE(inspector.copyText(id())); // no result yet
  EXPECT_FALSE(inspector.copyMarkdown(id()));
  // The result holds raw words but no clean text. The copy goes by the clean text and doesn't fall
  // back to the raw words.
  hub->screenshots().saveOCRResult(a, OCRResult::create(newUuid(), "raw words", "[]", {}, 0.5, "t",
                                                        QDateTime::currentDateTimeUtc(), false,
                                                        QString()));
  settle();
  EXPECT_FALSE(inspector.copyText(id())); // the clean text is set but empty
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  // Two recognised lines are copied as one text joined by a line break.
  setOCR(a, {"Total 42", "Pay now"});
  settle();
  EXPECT_TRUE(inspector.copyText(id()));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Total 42\nPay now");

  hub->screenshots().update(a, [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  EXPECT_TRUE(inspector.copyMarkdown(id())); // generates first, then copies
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Total 42"));
}

TEST_F(InspectorDetailsTest, RecognisedTextSectionAndRecordings) {
  const QUuid shot = addItem(QStringLiteral("Shot"));
  const QUuid movie = addItem(QStringLiteral("Movie"), QDateTime(), QStringLiteral("mov"));
  QList<QUuid> reprocessed;
  // Records the ids in place of real work, so the test can tell whether a request got through and
  // for which item.
  inspector.reprocessText = [&](const ScreenshotItem &i) { reprocessed.append(i.id); };

  show(shot);
  EXPECT_EQ(details().ocrContent, "waiting");
  EXPECT_FALSE(details().hasOcrResult);
  setOCR(shot, {"Hello"});
  hub->screenshots().update(shot,
                            [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  settle();
  EXPECT_EQ(details().ocrContent, "text");
  EXPECT_EQ(details().ocrText, "Hello");
  EXPECT_EQ(details().ocrFooter, QString::fromUtf8("On device · 95% confidence · EN"));
  inspector.reprocess(id());
  EXPECT_EQ(reprocessed, QList<QUuid>{shot});

  // "Skipped" on a recording needs its own message: the one about recognition being turned off
  // would give the wrong reason.
  hub->screenshots().update(movie,
                            [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::skipped); });
  show(movie);
  EXPECT_EQ(details().ocrContent, "recording");
  EXPECT_NE(details().ocrMessage, "Text recognition is turned off.");
  EXPECT_FALSE(details().offersReprocess);
  inspector.reprocess(id());
  // Still just the earlier entry: the recording is refused by the action itself, not merely by
  // hiding the button.
  EXPECT_EQ(reprocessed, QList<QUuid>{shot});
}

TEST_F(InspectorDetailsTest, AIStateAndErrorBelongToTheItem) {
  const QUuid a = addItem(QStringLiteral("A"));
  const QUuid b = addItem(QStringLiteral("B"));
  for (const QUuid &each : {a, b})
    hub->screenshots().update(each,
                              [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  bool configured = true;
  bool busy = false;
  // Both answers are read from local variables, so the test can flip them at will. Such a flip
  // isn't a store change, which is why refresh() is called after it further down.
  inspector.aiIsConfigured = [&] { return configured; };
  inspector.aiBusy = [&] { return busy; };
  // The test holds the promise, so the run stays under way until finish() is called.
  QPromise<void> run;
  QList<QUuid> sent;
  // Takes the place of the real run: it notes which items were sent, turns busy on and returns the
  // unfinished future. A run asked for from the inspector must be marked interactive.
  inspector.enhanceWithAI = [&](const QList<QUuid> &ids, bool interactive) {
    EXPECT_TRUE(interactive);
    sent = ids;
    busy = true;
    return run.future();
  };

  show(a);
  EXPECT_TRUE(details().aiConfigured);
  EXPECT_EQ(details().aiButtonTitle, "Enhance with AI");
  EXPECT_TRUE(details().aiButtonEnabled);
  // Started before the future is handed out, so that the inspector receives a run in progress.
  run.start();
  inspector.enhance(id());
  EXPECT_EQ(sent, QList<QUuid>{a});
  EXPECT_TRUE(details().aiRunning);
  EXPECT_FALSE(details().aiButtonEnabled);

  // The other item shows no spinner, but the run under way keeps its button disabled.
  show(b);
  EXPECT_FALSE(details().aiRunning);
  EXPECT_FALSE(details().aiButtonEnabled);

  // The run fails: the error is kept for A only.
  hub->screenshots().update(a, [](ScreenshotItem &i) { i.setAiStatus(ProcessingStatus::failed); });
  hub->aiActivity().setLastAIError(QStringLiteral("The provider refused the request."));
  // The failed status, the error text and this flag are in place before finish(), so whatever
  // reacts to the end of the run finds them.
  busy = false;
  run.finish();
  // Settles twice, as the end of the future and the reading it leads to can need more rounds than
  // a plain store change.
  settle();
  settle();
  EXPECT_TRUE(details().aiButtonEnabled);
  // B is still on show here, so an error kept for the whole inspector instead of per item would
  // appear.
  EXPECT_EQ(details().aiError, QString());
  show(a);
  EXPECT_FALSE(details().aiRunning);
  EXPECT_EQ(details().aiError, "The provider refused the request.");

  // A run started elsewhere disables the button too.
  busy = true;
  inspector.refresh();
  EXPECT_FALSE(details().aiButtonEnabled);
  busy = false;

  hub->screenshots().update(a, [](ScreenshotItem &i) { i.setAiStatus(ProcessingStatus::done); });
  settle();
  // The title follows the stored AI status of the item, not whether a run was started from this
  // inspector.
  EXPECT_EQ(details().aiButtonTitle, "Re-enhance with AI");

  // Recognition not finished: disabled.
  hub->screenshots().update(a,
                            [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::pending); });
  settle();
  EXPECT_FALSE(details().aiButtonEnabled);
  configured = false;
  inspector.refresh();
  EXPECT_FALSE(details().aiConfigured);
}

// A provider whose every request meets a server error.
struct FailingProvider : AIProvider {
  QString id() const override { return QStringLiteral("failing"); }
  QString displayName() const override { return QStringLiteral("Failing AI"); }
  QFuture<CatalogResult> catalog(const CatalogInput &) const override {
    // The error travels inside the future instead of being thrown by the call, so the caller meets
    // it where it takes the result.
    QPromise<CatalogResult> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AIProviderError::serverError(500)));
    promise.finish();
    return promise.future();
  }
};

// A failed run that nobody started from the inspector (after text recognition) is shown in
// the message banner and in the failed item's AI section.
TEST_F(InspectorDetailsTest, AutomaticAIFailureIsShown) {
  // Saved before the hub is built again below. With confirmation turned off, the automatic run has
  // no question to wait for.
  SettingsData settings = SettingsRepository(*store).load();
  settings.ai.enabled = true;
  settings.ai.confirmBeforeCloudProcessing = false;
  SettingsRepository(*store).save(settings);
  AICataloguing::Options ai;
  // Answers at once with a fixed key, so the run isn't held up waiting for one.
  ai.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test-key")); };
  ai.providerFactory = [](const QString &, const QString &) {
    return std::make_shared<FailingProvider>();
  };
  aiOptions = ai;
  // Detached before the hub is destroyed, so that the inspector isn't left with a pointer to it.
  // The options must be set by then too, as makeHub() builds the new hub.
  inspector.wiring().setServices(nullptr);
  hub.reset();
  makeHub();
  inspector.wiring().setServices(hub.get());

  const QUuid a = addItem(QStringLiteral("A"));
  const QUuid b = addItem(QStringLiteral("B"));
  // A gets finished recognition and some text to work on. B gets neither and serves to show that
  // the error stays with A.
  hub->screenshots().update(a, [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  OCRResult text;
  text.id = QUuid::createUuid();
  text.rawText = QStringLiteral("Invoice 2041");
  text.blocksJSON = "[]";
  text.processedDate = QDateTime::currentDateTimeUtc();
  hub->screenshots().saveOCRResult(a, text);

  // The false marks the run as not interactive, unlike one started with the inspector's button.
  test::await(hub->ai().enhanceWithAI({a}, false));
  // The 500 is the code the provider put into its error. The banner and the item's section must
  // show the same text.
  const QString message = QStringLiteral("The AI provider had a problem (HTTP 500). Try again.");
  EXPECT_EQ(hub->banner().transientMessage(), message);
  show(a);
  // The key is answered through a future, so aiConfigured can turn true some time after the item
  // is shown.
  EXPECT_TRUE(test::spinUntil([&] { return details().aiConfigured; }));
  EXPECT_EQ(details().aiError, message);
  show(b);
  EXPECT_EQ(details().aiError, QString());
}

// The stored key can be answered after the inspector that asked is gone (a window closed, the
// app quitting): the answer is dropped, and nothing else happens.
TEST_F(InspectorDetailsTest, AKeyAnsweredAfterTheInspectorIsGoneIsDropped) {
  SettingsData settings = SettingsRepository(*store).load();
  settings.ai.enabled = true;
  SettingsRepository(*store).save(settings);
  // Shared between the test and the key reader, so the test decides when the answer comes.
  auto key = std::make_shared<QPromise<std::optional<QString>>>();
  AICataloguing::Options ai;
  ai.keyReader = [key] { return key->future(); };
  aiOptions = ai;
  // The fixture's own inspector is detached and stays so until the end, which leaves the
  // short-lived one below as the inspector that asks.
  inspector.wiring().setServices(nullptr);
  hub.reset();
  makeHub();
  key->start();

  auto asking = std::make_unique<InspectorDetails>();
  asking->wiring().setAppModel(&model);
  asking->wiring().setServices(hub.get());
  asking.reset();
  // The answer comes after the inspector was destroyed, so a continuation still tied to it would
  // work on a dead object. settle() gives such a continuation the chance to run.
  key->addResult(std::optional<QString>(QStringLiteral("sk-test-key")));
  key->finish();
  settle();

  // A live inspector still gets its answer.
  inspector.wiring().setServices(hub.get());
  // The reader hands out the same promise's future again, by now finished, so this also covers a
  // key that is ready when asked for.
  show(addItem(QStringLiteral("A")));
  EXPECT_TRUE(test::spinUntil([&] { return details().aiConfigured; }));
}

TEST_F(InspectorDetailsTest, MarkdownCaptionEditRevertAndExportName) {
  const QUuid a = addItem(QStringLiteral("Invoice 3/4: March"));
  setOCR(a, {"Invoice", "Total 42"});
  hub->screenshots().update(a, [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  show(a);
  EXPECT_FALSE(details().hasMarkdown);
  EXPECT_EQ(details().generateTitle, "Generate Markdown");
  // -1 stands for no stored mode; once Markdown has been generated, the value is the number of the
  // mode used.
  EXPECT_EQ(details().storedMode, -1);
  // The slash and the colon each become a hyphen: "3/4:" turns into "3-4-". The space after the
  // colon stays.
  EXPECT_EQ(details().exportName, "Invoice 3-4- March.md");

  inspector.generateMarkdown(id(), int(MarkdownMode::aiReady));
  settle();
  EXPECT_TRUE(details().hasMarkdown);
  EXPECT_EQ(details().generateTitle, "Regenerate");
  EXPECT_EQ(details().markdownCaption, QString::fromUtf8("Generated locally · AI-Ready mode"));
  EXPECT_EQ(details().storedMode, int(MarkdownMode::aiReady));

  // The edit lies over the generated text without replacing it, which is what lets the revert
  // below bring "Total 42" back without generating again.
  inspector.saveUserMarkdown(id(), QString());
  settle();
  EXPECT_TRUE(details().userEdited);
  EXPECT_TRUE(details().hasMarkdown); // an empty edit is still Markdown
  EXPECT_EQ(details().markdown, QString());
  // The caption describes generated text, so it is empty while the user's own version is on show.
  EXPECT_EQ(details().markdownCaption, QString());

  inspector.revertUserMarkdown(id());
  settle();
  EXPECT_FALSE(details().userEdited);
  EXPECT_TRUE(details().markdown.contains("Total 42"));

  hub->screenshots().update(a, [](ScreenshotItem &i) { i.title = std::nullopt; });
  settle();
  // Without a title the export name is a fixed word. It doesn't use the original file name, as the
  // inspector's title does.
  EXPECT_EQ(details().exportName, "Screenshot.md");
  EXPECT_EQ(details().editorTitle, "Markdown");
}

// Reading an item's text again, asked for while the store takes no writes, says so; asked while
// another program holds the store, it waits without holding the window and is queued once the
// store is let go.
TEST_F(InspectorDetailsTest, AReprocessTheStoreRefusesIsToldAndABusyOneWaits) {
  const QUuid a = addItem(QStringLiteral("Receipt"));
  show(a);
  ASSERT_EQ(id(), uuidString(a));
  // Clears the banner, so that a message found later must come from the action under test.
  hub->banner().setTransientMessage(std::nullopt);
  {
    // The store refuses writes for the length of this block and takes them again when the object
    // goes out of scope.
    test::ReadOnlyStore readOnly(*store);
    inspector.reprocess(id());
  }
  const QString message = hub->banner().transientMessageText();
  EXPECT_TRUE(message.startsWith("The text could not be queued for reading again: "))
      << message.toStdString();
  EXPECT_TRUE(message.contains("can only be read")) << message.toStdString();

  hub->banner().setTransientMessage(std::nullopt);
  // Adding the item may have queued jobs already, so the check below compares with this count
  // instead of a fixed number.
  const qsizetype jobsBefore = JobRepository(*store).jobs(a).size();
  {
    // Holds the store until the end of the block, while the tick counter shows whether the event
    // loop keeps turning.
    test::BusyStore busy(*store);
    test::LoopTicks loop;
    inspector.reprocess(id());
    test::spinFor(300);
    // A call that blocked until the store was free would leave no ticks. Several of them, together
    // with a write still waiting, show that the request was put aside.
    EXPECT_GE(loop.ticks, 3);
    EXPECT_TRUE(hub->userWrites().waiting());
  }
  // Exactly one job more: the delayed request is neither lost nor queued twice.
  ASSERT_TRUE(
      test::spinUntil([&] { return JobRepository(*store).jobs(a).size() == jobsBefore + 1; }));
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
}

// A save the store does not take says so and tells the editor to stay open; nothing is kept.
TEST_F(InspectorDetailsTest, AnEditedMarkdownTheStoreRefusesIsToldAndNotReportedSaved) {
  // Two ways for a save to fail, with their own reasons: the store takes no writes, or the record
  // is gone. The first field just labels the row in a failure message.
  const struct {
    const char *fault;
    bool readOnlyStore; // else the item is deleted for good while the editor is open
    const char *reason;
  } cases[] = {{"read-only store", true, "can only be read"},
               {"item deleted for good", false, "no longer exists"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault);
    const QUuid a = addItem(QStringLiteral("Receipt"));
    hub->screenshots().update(a, [](ScreenshotItem &i) {
      i.setOcrStatus(ProcessingStatus::done);
      i.markdownText = QStringLiteral("# Receipt");
    });
    show(a);
    ASSERT_EQ(id(), uuidString(a));
    hub->banner().setTransientMessage(std::nullopt);
    // Optional, because just one row needs the store read-only, and because it has to be lifted in
    // the middle of the row.
    std::optional<test::ReadOnlyStore> readOnly;
    if (c.readOnlyStore)
      readOnly.emplace(*store);
    else
      hub->screenshots().permanentlyDelete(a);
    const bool saved = saveMarkdown(id(), QStringLiteral("# Mine"));
    // Lifted before the checks, so that they read an ordinary store and the next row can add its
    // item.
    readOnly.reset();
    EXPECT_FALSE(saved) << "the editor would close and drop the text";
    const QString message = hub->banner().transientMessageText();
    EXPECT_TRUE(message.startsWith("The edited Markdown could not be saved: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    // In the deleted row nothing is found. In the read-only row the item is there, and must not
    // carry the edited text.
    const QList<ScreenshotItem> found = hub->items({a});
    EXPECT_TRUE(found.isEmpty() || !found.first().userEditedMarkdown.has_value());
  }

  // Taken: the editor may close and nothing is said.
  const QUuid b = addItem(QStringLiteral("Invoice"));
  show(b);
  hub->banner().setTransientMessage(std::nullopt);
  EXPECT_TRUE(saveMarkdown(id(), QStringLiteral("# Mine")));
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  EXPECT_EQ(hub->items({b}).first().userEditedMarkdown, QStringLiteral("# Mine"));
  // Meant for an item no longer shown: not stored, so not saved.
  EXPECT_FALSE(saveMarkdown(uuidString(QUuid::createUuid()), QStringLiteral("x")));

  // While another program holds the store the editor stays open, and closes once it took it.
  int saves = 0;
  // Counts reports for the item on show. saveMarkdown() would not do here, as it listens just for
  // the length of the call.
  QObject::connect(&inspector, &InspectorDetails::markdownSaved,
                   [&](const QString &savedFor) { saves += savedFor == id() ? 1 : 0; });
  {
    test::BusyStore busy(*store);
    inspector.saveUserMarkdown(id(), QStringLiteral("# Later"));
    test::spinFor(50);
    // No report while the store is held: reporting early would close the editor before the text is
    // stored.
    EXPECT_EQ(saves, 0);
  }
  // Allows more time than the other waits, as the save can go through just after the store has
  // been let go.
  ASSERT_TRUE(test::spinUntil([&] { return saves == 1; }, 15000));
  EXPECT_FALSE(hub->banner().transientMessage().has_value());
  // The delayed text replaces the earlier "# Mine", so the save that waited is the one that
  // counts.
  EXPECT_EQ(hub->items({b}).first().userEditedMarkdown, QStringLiteral("# Later"));
}

TEST_F(InspectorDetailsTest, OrganizationCategoryProjectsTagsAndNotes) {
  const QUuid a = addItem(QStringLiteral("A"));
  show(a);
  EXPECT_FALSE(details().hasCategory);
  EXPECT_TRUE(details().showProjectsHint);

  const Category receipts = hub->organization().createCategory("Receipts", std::nullopt);
  const Project alpha = hub->organization().createProject("alpha");
  const Project zeta = hub->organization().createProject("Zeta");
  // Lets the inspector take in the new category and projects before they are assigned.
  settle();
  organization.assignCategory(id(), uuidString(receipts.id));
  organization.toggleProject(id(), uuidString(alpha.id));
  organization.toggleProject(id(), uuidString(zeta.id));
  settle();
  EXPECT_EQ(details().categoryName, "Receipts");
  // Zeta was added last yet comes first, as in a case-sensitive sort, where "Z" (90) is below "a"
  // (97).
  EXPECT_EQ(details().memberProjectNames, QStringList({"Zeta", "alpha"}));
  EXPECT_FALSE(details().showProjectsHint);
  organization.toggleProject(id(), uuidString(alpha.id)); // a member: removed
  // An empty category id clears the category.
  organization.assignCategory(id(), QString());
  settle();
  EXPECT_EQ(details().memberProjectNames, QStringList({"Zeta"}));
  EXPECT_FALSE(details().hasCategory);

  // An archived project keeps its chip but has no menu entry.
  hub->organization().setProjectArchived(zeta.id, true);
  settle();
  EXPECT_EQ(details().memberProjectNames, QStringList({"Zeta"}));
  // The menu is built from a different list than the chips: it offers alpha, which the item has
  // left, and not the archived Zeta it still belongs to.
  QStringList menu;
  for (const QVariant &p : details().projects)
    menu.append(p.toMap().value("name").toString());
  EXPECT_EQ(menu, QStringList({"alpha"}));

  // Blank input is refused. The inputs after it show the other rules: spaces around a tag are cut,
  // a comma doesn't split it, and case is ignored, so "  Work  " and "work" end up as one tag.
  EXPECT_FALSE(test::typeTag(organization, id(), QStringLiteral("  \t ")));
  EXPECT_TRUE(test::typeTag(organization, id(), QStringLiteral("  Work  ")));
  EXPECT_TRUE(test::typeTag(organization, id(), QStringLiteral("red, blue")));
  // A tag the item already has counts as accepted, though nothing is added: three accepted inputs
  // give two tags.
  EXPECT_TRUE(test::typeTag(organization, id(), QStringLiteral("work")));
  settle();
  EXPECT_EQ(details().tagNames, QStringList({"red, blue", "work"}));
  organization.removeTag(id(), QStringLiteral("red, blue"));
  settle();
  EXPECT_EQ(details().tagNames, QStringList({"work"}));

  // Blank lines alone make no note. Around real text they are cut, while the break between "first"
  // and "line two" is kept.
  EXPECT_FALSE(test::typeNote(organization, id(), QStringLiteral("\n  \n")));
  EXPECT_TRUE(test::typeNote(organization, id(), QStringLiteral("\nfirst\nline two\n\n")));
  EXPECT_TRUE(test::typeNote(organization, id(), QStringLiteral("second")));
  settle();
  // A copy, so the ids and texts read here stay valid when the details change after the deletion.
  const QVariantList notes = details().notes;
  ASSERT_EQ(notes.size(), 2);
  EXPECT_EQ(notes[0].toMap().value("content").toString(), "first\nline two");
  EXPECT_EQ(notes[1].toMap().value("content").toString(), "second");
  organization.deleteNote(id(), notes[0].toMap().value("id").toString());
  settle();
  EXPECT_EQ(details().notes.size(), 1);

  // The organisation reaches the search index.
  EXPECT_EQ(searchIDs(QStringLiteral("work")), QList<QUuid>{a});
  // The note holding "first" was deleted above, so its words must have left the index too.
  EXPECT_TRUE(searchIDs(QStringLiteral("first")).isEmpty());
}

} // namespace
} // namespace quorvane
