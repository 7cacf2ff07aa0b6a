/*
 * Runs AI cataloguing against a real store in a temporary folder and checks what each run leaves
 * behind: item fields and statuses, tags, jobs, saved settings and the last error. The fixture
 * supplies the key, the confirmation answer, the clock and a scripted provider as callbacks, so a
 * test first sets these, builds the service, adds items and then waits for a run to finish. Some
 * tests put the Messages API provider in front of a local HTTP server instead, so that real
 * response parsing and HTTP status handling take part. Settings pass between test and service
 * through the store, which is why tests change them there and read them back afterwards.
 */
#include "QuorvaneApp/services/AICataloguing.h"

#include "../AIKit/LocalHttpServer.h"
#include "AIKit/AIProviderError.h"
#include "AIKit/AnthropicProvider.h"
#include "AIKit/TextUnits.h"
#include "CoordinatorTestSupport.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvane;

namespace {

// Answers each call with the next step of its script: a result, or an error to fail with.
// A delayed script finishes its calls from the event loop, like a network provider.
struct ScriptedProvider : AIProvider {
  using Step = std::function<CatalogResult()>;
  // Steps are picked by the number of inputs recorded so far, so clearing inputs starts the script
  // again. Calls past the end of the script get a plain successful result.
  QList<Step> script;
  // Mutable because catalog() is const yet has to record what it was sent.
  mutable QList<CatalogInput> inputs;
  int delayMs = -1; // < 0: ready at once
  // Runs inside catalog(), after the input is recorded and before the future exists, so a test can
  // act in the middle of a run.
  std::function<void()> whileCalling;

  QString id() const override { return QStringLiteral("scripted"); }
  QString displayName() const override { return QStringLiteral("Scripted AI"); }
  QFuture<CatalogResult> catalog(const CatalogInput &input) const override {
    // The step must be chosen before the input is appended: the first call sees size 0 and takes
    // script[0].
    const Step step = script.value(inputs.size(), [] { return CatalogResult{"T", "S", "", {}}; });
    inputs.append(input);
    if (whileCalling)
      whileCalling();
    // Shared, because settle may run from a timer after this function has returned; its copy keeps
    // the promise alive until then.
    auto promise = std::make_shared<QPromise<CatalogResult>>();
    promise->start();
    auto settle = [promise, step] {
      try {
        promise->addResult(step());
      } catch (...) {
        // current_exception keeps the thrown type, so the caller's handlers can still tell one
        // kind of provider error from another.
        promise->setException(std::current_exception());
      }
      // Reached after a result and after an exception alike; without it the future would not be
      // finished and a waiting run would hang.
      promise->finish();
    };
    if (delayMs < 0)
      settle();
    else
      QTimer::singleShot(delayMs, settle);
    return promise->future();
  }
};

CatalogResult result(const QString &title, const QString &summary = "A summary.",
                     const QString &category = "", const QList<QString> &tags = {}) {
  return {title, summary, category, tags};
}

// Each test gets a fresh store and scripted provider. The service itself is not built in SetUp,
// since tests differ in the options they give it; they call make() or assign ai themselves.
class AICataloguingTest : public test::QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    // Results name a category by its text, so system categories such as "Receipt" have to exist
    // before a run can match them.
    OrganizationRepository(*store).seedSystemCategories();
    SettingsData s;
    s.ai.enabled = true;
    s.ai.provider = "anthropic";
    SettingsRepository(*store).save(s);
    provider = std::make_shared<ScriptedProvider>();
  }
  void TearDown() override {
    // The service was built on a reference to the store, so it has to go first.
    ai.reset();
    store.reset();
  }

  // Builds the service with the fixture's callbacks. They capture this and read answer, key,
  // provider and now when called, so a test can change those members after make() and the next run
  // sees the new values.
  AICataloguing &make() {
    AICataloguing::Options o;
    o.confirmer = [this](int count, const QString &name) {
      asked.append({count, name});
      // Records whether the run already counted as running at the moment of the question; ai is
      // assigned by then, because the question only comes during a run.
      askedWhileRunning = ai->aiRunning();
      return QtFuture::makeReadyFuture(answer);
    };
    o.keyReader = [this] { return QtFuture::makeReadyFuture(key); };
    o.providerFactory = [this](const QString &apiKey, const QString &model) {
      factoryCalls.append({apiKey, model});
      return std::shared_ptr<AIProvider>(provider);
    };
    o.now = [this] { return now; };
    ai = std::make_unique<AICataloguing>(*store, std::move(o));
    ai->onApplied = [this](const QUuid &id) { applied.append(id); };
    return *ai;
  }

  // Loads, changes and saves the whole settings record, so successive calls add up and fields the
  // change does not touch keep their values.
  void changeSettings(const std::function<void(SettingsData &)> &change) {
    SettingsData s = SettingsRepository(*store).load();
    change(s);
    SettingsRepository(*store).save(s);
  }
  SettingsData::AI aiSettings() { return SettingsRepository(*store).load().ai; }

  // An item whose text was recognised.
  QUuid addItem(const QString &text = "Invoice 2041 total due", bool ocrDone = true,
                const std::optional<QString> &bundle = std::nullopt,
                const std::optional<QString> &cleanText = std::nullopt) {
    ScreenshotRepository repo(*store);
    const QUuid id = repo.importScreenshot(test::ScreenshotDraftBuilder()
                                               .storedAt("Originals/2026/12/x.png")
                                               .bytes(100000)
                                               .size(800, 600)
                                               .fromApp(QStringLiteral("Editor"), bundle))
                         .id;
    // The text is saved in either case; ocrDone only decides the status set below. An item can
    // therefore have text and still count as not recognised.
    repo.saveOCRResult(id, OCRResult::create(newUuid(), text, "[]", {"en"}, 0.9, "test",
                                             QDateTime::currentDateTimeUtc(), false, cleanText));
    repo.update(id, [&](ScreenshotItem &item) {
      item.setOcrStatus(ocrDone ? ProcessingStatus::done : ProcessingStatus::pending);
      // A known title, so that a test can see it arrive at the provider as the current title.
      item.title = "Screenshot";
    });
    return id;
  }
  QList<QUuid> addItems(int count) {
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i)
      ids.append(addItem());
    return ids;
  }
  ScreenshotItem item(const QUuid &id) { return *ScreenshotRepository(*store).find(id); }

  // Starts a run and spins the event loop until it ends, which delayed and network answers need. A
  // failed assertion here leaves only this helper, and the test body goes on.
  void run(const QList<QUuid> &ids, bool interactive) {
    auto done = ai->enhanceWithAI(ids, interactive);
    ASSERT_TRUE(test::spinFuture(done));
  }

  // Takes the error by value with its concrete type, so the throw raises exactly that type and not
  // a base class.
  template <typename E> static ScriptedProvider::Step failWith(E error) {
    return [error]() -> CatalogResult { throw error; };
  }

  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<AICataloguing> ai;
  std::shared_ptr<ScriptedProvider> provider;
  // An empty optional stands for no stored key.
  std::optional<QString> key = QStringLiteral("sk-test");
  // The first flag is the consent to send, the second the wish not to be asked again.
  AICataloguing::Confirmation answer{true, false};
  QList<QPair<int, QString>> asked;
  bool askedWhileRunning = false;
  QList<QPair<QString, QString>> factoryCalls;
  QList<QUuid> applied;
  // A fixed clock in December 2026, which makes the usage month "2026-12" in tests that pass it
  // on.
  QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
};

} // namespace

TEST_F(AICataloguingTest, MonthKeyIsGregorianYearAndMonth) {
  EXPECT_EQ(AICataloguing::monthKey(QDate(2026, 1, 5)), "2026-01");
  // The year is padded to four digits, 987 becoming "0987", so keys have one width and sort by
  // date as text.
  EXPECT_EQ(AICataloguing::monthKey(QDate(987, 12, 31)), "0987-12");
  EXPECT_EQ(AICataloguing::limitMessage(300),
            "Monthly AI limit reached (300). Raise it in Settings.");
  EXPECT_EQ(AICataloguing::confirmationMessage(1, "Anthropic"),
            "Send this screenshot's text to Anthropic?");
  EXPECT_EQ(AICataloguing::confirmationMessage(3, "Anthropic"),
            "Send text from 3 screenshots to Anthropic?");
  EXPECT_EQ(AICataloguing::confirmationInformativeText("Anthropic"),
            "Only the recognized text is sent \u2014 never the image itself. Anthropic processes "
            "it under your own API key to suggest a title, summary, category, and tags.");
}

// The "mock" provider needs no key, so a run succeeds while aiIsConfigured() still answers false.
// The factory is not called for it, but usage, job and applied callback are recorded as for any
// other provider.
TEST_F(AICataloguingTest, OfflineProviderWorksWithoutAKeyAndCounts) {
  changeSettings([](SettingsData &s) { s.ai.provider = "mock"; });
  key.reset();
  AICataloguing &c = make();
  auto configured = c.aiIsConfigured();
  ASSERT_TRUE(test::spinFuture(configured));
  EXPECT_FALSE(configured.result());

  const QUuid id = addItem("Quarterly budget review meeting notes for finance");
  run({id}, false);
  const ScreenshotItem done = item(id);
  EXPECT_EQ(done.aiStatus(), ProcessingStatus::done);
  EXPECT_EQ(done.titleProvenanceRaw, "cloud");
  EXPECT_TRUE(factoryCalls.isEmpty());
  EXPECT_EQ(aiSettings().usedThisMonth, 1);
  EXPECT_EQ(aiSettings().usageMonth, "2026-12");
  EXPECT_EQ(applied, QList<QUuid>{id});
  const QList<ProcessingJob> jobs = JobRepository(*store).jobs(id);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].jobType(), JobType::aiCatalog);
  EXPECT_EQ(jobs[0].status(), JobStatus::done);
  EXPECT_EQ(jobs[0].provider, QStringLiteral("mock"));
  // The job takes its model from the settings, which this test leaves at their default, even
  // though the offline provider did the work.
  EXPECT_EQ(jobs[0].model, QStringLiteral("claude-opus-4-8"));
  EXPECT_EQ(jobs[0].maxAttempts, 3);
  EXPECT_FALSE(c.aiRunning());
}

// Takes away one condition at a time: first the key with AI enabled, then the enabled flag with a
// key present. Neither case sends anything, and neither is reported as an error.
TEST_F(AICataloguingTest, NoProviderWhenDisabledOrWithoutKey) {
  AICataloguing &c = make();
  const QUuid id = addItem();
  key.reset();
  run({id}, true);
  EXPECT_TRUE(provider->inputs.isEmpty());
  changeSettings([](SettingsData &s) { s.ai.enabled = false; });
  key = "sk";
  run({id}, true);
  EXPECT_TRUE(provider->inputs.isEmpty());
  EXPECT_EQ(item(id).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(c.lastAIError(), std::nullopt);
}

// With 299 used of the default limit of 300, one of five items is sent and the count reaches 300.
// The next run has nothing left, so it sends none and sets the limit message.
TEST_F(AICataloguingTest, MonthlyLimitSendsOnlyWhatIsLeft) {
  changeSettings([](SettingsData &s) {
    s.ai.usedThisMonth = 299;
    s.ai.usageMonth = "2026-12";
    s.ai.confirmBeforeCloudProcessing = false;
  });
  AICataloguing &c = make();
  const QList<QUuid> ids = addItems(5);
  run(ids, true);
  EXPECT_EQ(provider->inputs.size(), 1);
  EXPECT_EQ(item(ids[0]).aiStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(ids[1]).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(aiSettings().usedThisMonth, 300);

  run(ids.mid(1), true);
  EXPECT_EQ(provider->inputs.size(), 1);
  EXPECT_EQ(c.lastAIError(),
            QStringLiteral("Monthly AI limit reached (300). Raise it in Settings."));
}

TEST_F(AICataloguingTest, NewMonthStartsCountingFromZero) {
  changeSettings([](SettingsData &s) {
    // A full count from November. Were it carried over, the run would find no allowance; as the
    // clock says December, it counts from zero and ends at 1.
    s.ai.usedThisMonth = 300;
    s.ai.usageMonth = "2026-11";
  });
  make();
  run({addItem()}, false);
  EXPECT_EQ(provider->inputs.size(), 1);
  EXPECT_EQ(aiSettings().usageMonth, "2026-12");
  EXPECT_EQ(aiSettings().usedThisMonth, 1);
}

TEST_F(AICataloguingTest, ResultIsAppliedWithinItsLimits) {
  make();
  // 98 letters, an e with a combining accent and a y: 101 code units but 100 characters as a
  // reader counts them. The title limit of 80 characters falls within the run of x, so the
  // expected title is 80 of them.
  const QString longTitle = QString(98, QLatin1Char('x')) + QStringLiteral("e\u0301y"); // 100
  provider->script = {[&] {
                        return result(longTitle, "Summary one.", "Receipt",
                                      {"one", "two", "three", "four", "five", "six", "seven"});
                      },
                      [] { return result("", "Summary two.", "No Such Category", {"a"}); }};
  const QUuid first = addItem();
  const QUuid second = addItem();
  ScreenshotRepository(*store).update(second, [](ScreenshotItem &i) {
    i.title = "Mine";
    // A title with "user" provenance stays as it is, while the summary from the same answer is
    // still stored.
    i.titleProvenanceRaw = "user";
  });
  run({first, second}, false);

  const ScreenshotItem one = item(first);
  EXPECT_EQ(TextUnits::characterCount(*one.title), 80);
  EXPECT_EQ(*one.title, longTitle.left(80));
  EXPECT_EQ(one.summary, QStringLiteral("Summary one."));
  EXPECT_EQ(one.summaryProvenanceRaw, "cloud");
  const auto receipt = OrganizationRepository(*store).findCategory("Receipt");
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(one.categoryID, receipt->id);
  // Seven tags were offered and five are kept.
  EXPECT_EQ(OrganizationRepository(*store).tags(first).size(), 5);

  const ScreenshotItem two = item(second);
  EXPECT_EQ(two.title, QStringLiteral("Mine"));
  EXPECT_EQ(two.titleProvenanceRaw, "user");
  EXPECT_EQ(two.summary, QStringLiteral("Summary two."));
  // A category name that matches nothing leaves the item without a category.
  EXPECT_EQ(two.categoryID, std::nullopt);
  EXPECT_EQ(provider->inputs[0].ocrText, "Invoice 2041 total due");
  EXPECT_EQ(provider->inputs[0].currentTitle, QStringLiteral("Screenshot"));
  EXPECT_FALSE(provider->inputs[0].categoryNames.isEmpty());
}

TEST_F(AICataloguingTest, HostileResultsAreCleanedAndBoundedBeforeTheyAreStored) {
  // The Messages API provider against a local server whose answer carries control, zero-width
  // and byte-order characters, an embedded NUL and fields far beyond their limits.
  test::LocalHttpServer server;
  const QChar nul(QChar::Null);
  const QJsonObject answer{
      {"title",
       QStringLiteral("\uFEFFQuarterly\u200B report") + nul + QStringLiteral(" draft\u0007\n")},
      {"summary", QString(200000, QLatin1Char('s'))},
      {"category", QStringLiteral("Receipt\u200B")},
      {"tags", QJsonArray{QStringLiteral("\u200Dbudget\u200B"), QString(5000, QLatin1Char('x')),
                          QStringLiteral("fin") + nul + QStringLiteral("ance\u202E"),
                          QStringLiteral("\u0001\u200B"), QStringLiteral("tax\tyear")}}};
  // The answer is JSON carried as a string inside the message's JSON, so it is decoded twice and
  // the special characters reach the service as real characters, not as escapes.
  const QJsonObject message{
      {"content",
       QJsonArray{QJsonObject{{"type", "text"},
                              {"text", QString::fromUtf8(QJsonDocument(answer).toJson())}}}}};
  server.enqueue({200, QJsonDocument(message).toJson(QJsonDocument::Compact), {}});
  QNetworkAccessManager session;
  // Keeps requests to the local server from being routed through a proxy configured on the
  // machine.
  session.setProxy(QNetworkProxy::NoProxy);
  AICataloguing::Options o;
  o.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test-key")); };
  // Captures the local server and session by reference, so the run has to finish before the test
  // body returns.
  o.providerFactory = [&](const QString &apiKey, const QString &model) {
    return std::make_shared<AnthropicProvider>(apiKey, model, &session, server.baseUrl(), 10000);
  };
  ai = std::make_unique<AICataloguing>(*store, std::move(o));
  const QUuid id = addItem();
  run({id}, false);
  ASSERT_EQ(server.requests().size(), 1);

  const ScreenshotItem stored = item(id);
  // The byte-order mark, zero-width space, NUL and bell are removed and the trailing newline
  // trimmed, while the inner spaces stay.
  EXPECT_EQ(stored.title, QStringLiteral("Quarterly report draft"));
  EXPECT_EQ(stored.summary, QString(AICataloguing::summaryLimit, QLatin1Char('s')));
  const auto receipt = OrganizationRepository(*store).findCategory("Receipt");
  ASSERT_TRUE(receipt.has_value());
  // The name matched only after its trailing zero-width space was removed.
  EXPECT_EQ(stored.categoryID, receipt->id);
  QStringList names;
  for (const Tag &tag : OrganizationRepository(*store).tags(id))
    names.append(tag.name);
  // Sorted so the check does not depend on the order in which tags are stored.
  names.sort();
  // Four of five tags remain: the one made only of invisible characters is empty after cleaning
  // and dropped, the tab becomes a space, and the 5000 letters are cut to the length limit.
  EXPECT_EQ(names, (QStringList{"budget", "finance", "tax year",
                                QString(AICataloguing::tagLengthLimit, QLatin1Char('x'))}))
      << names.join(QLatin1Char('|')).toStdString();
}

TEST_F(AICataloguingTest, ExistingCategoryIsKept) {
  make();
  OrganizationRepository organization(*store);
  const Category mine = organization.createCategory("Mine", std::nullopt);
  organization.createCategory("Other", std::nullopt);
  const QUuid id = addItem();
  organization.assign(mine.id, id);
  // "Other" exists and would match, so only the category already assigned keeps it from being
  // applied.
  provider->script = {[] { return result("Title", "S", "Other"); }};
  run({id}, false);
  EXPECT_EQ(item(id).categoryID, mine.id);
}

TEST_F(AICataloguingTest, IneligibleItemsAreNeverSent) {
  changeSettings([](SettingsData &s) { s.ai.excludedBundleIDs = {"org.example.Secret"}; });
  make();
  OrganizationRepository organization(*store);
  const Project privateProject = organization.createProject("Private");
  // A second change, because the project's id is known only once it has been created; the excluded
  // app from the first change stays in force.
  changeSettings([&](SettingsData &s) { s.ai.excludedProjectIDs = {privateProject.id}; });
  const QUuid notRecognised = addItem("text", false);
  const QUuid empty = addItem("");
  const QUuid excludedApp = addItem("text", true, QStringLiteral("org.example.Secret"));
  const QUuid inProject = addItem("text");
  organization.add(inProject, privateProject.id);
  const SettingsData before = SettingsRepository(*store).load();
  // Each item fails a different condition: recognition not done, no text, excluded app, excluded
  // project. The run is interactive, yet with nothing to send no question is asked and the
  // settings stay untouched.
  run({notRecognised, empty, excludedApp, inProject}, true);
  EXPECT_TRUE(provider->inputs.isEmpty());
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(SettingsRepository(*store).load(), before);
  EXPECT_EQ(item(inProject).aiStatus(), ProcessingStatus::skipped);

  // Present but empty clean text: sent, with that empty text.
  const QUuid cleaned = addItem("raw words", true, std::nullopt, QString(""));
  run({cleaned}, false);
  ASSERT_EQ(provider->inputs.size(), 1);
  // Clean text is preferred because it is present, not because it has content, so "raw words" is
  // not used in its place.
  EXPECT_EQ(provider->inputs[0].ocrText, "");
}

TEST_F(AICataloguingTest, CancelledConfirmationSavesNothing) {
  AICataloguing &c = make();
  // Declined with "don't ask again" ticked: the tick must not be stored when the run is cancelled,
  // which the comparison of the whole settings below checks.
  answer = {false, true};
  const QList<QUuid> ids = addItems(3);
  const SettingsData before = SettingsRepository(*store).load();
  run(ids, true);
  ASSERT_EQ(asked.size(), 1);
  // The name comes from the provider object and not from the settings, so the provider is already
  // built when the question is asked.
  EXPECT_EQ(asked[0], qMakePair(3, QStringLiteral("Scripted AI")));
  EXPECT_TRUE(askedWhileRunning); // the run was reserved before asking
  EXPECT_FALSE(c.aiRunning());
  EXPECT_TRUE(provider->inputs.isEmpty());
  EXPECT_EQ(SettingsRepository(*store).load(), before);
  for (const QUuid &id : ids)
    EXPECT_EQ(item(id).aiStatus(), ProcessingStatus::skipped);
}

TEST_F(AICataloguingTest, DontAskAgainIsStoredAndAutomaticRunsNeverAsk) {
  make();
  answer = {true, true};
  run({addItem()}, true);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_FALSE(aiSettings().confirmBeforeCloudProcessing);
  run({addItem()}, true);
  EXPECT_EQ(asked.size(), 1);

  // Asking is switched on again, so the next run stays silent only because it is not interactive.
  changeSettings([](SettingsData &s) { s.ai.confirmBeforeCloudProcessing = true; });
  run({addItem()}, false);
  EXPECT_EQ(asked.size(), 1);
  // One input for each of the three runs, so the silent ones did send.
  EXPECT_EQ(provider->inputs.size(), 3);
}

TEST_F(AICataloguingTest, FailuresCountNothingAndAnOutageStopsTheRunWithItsMessage) {
  // The second of four calls fails. Only applied results count against the allowance; a
  // failure that the next call would meet too (server down, rate limit, no network, rejected
  // key) ends the run.
  changeSettings([](SettingsData &s) { s.ai.confirmBeforeCloudProcessing = false; });
  AICataloguing &c = make();
  struct Case {
    const char *name;
    QString message;
    ScriptedProvider::Step failure;
    bool stops;
  };
  // Generic because the error types share no common use here beyond message(); expected text and
  // thrown error come from the same object and cannot drift apart.
  const auto failing = [](const char *name, auto error, bool stops) {
    return Case{name, error.message(), failWith(error), stops};
  };
  const QList<Case> cases{
      failing("server error", AIProviderError::serverError(500), true),
      failing("bad gateway", AIProviderError::serverError(502), true),
      failing("rate limited", AIProviderError::rateLimited(), true),
      failing("transport", AITransportError(QNetworkReply::ConnectionRefusedError, "refused"),
              true),
      failing("rejected key", AIProviderError::invalidAPIKey(), true),
      failing("decoding", AIDecodingError("not JSON"), false),
      failing("bad response", AIProviderError::badResponse("no text"), false),
      failing("refused", AIProviderError::refused(), false),
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share one store, so the count is set back to 10 before each of them.
    changeSettings([](SettingsData &s) {
      s.ai.usedThisMonth = 10;
      s.ai.usageMonth = "2026-12";
    });
    // Also rewinds the script, whose position is the number of recorded inputs.
    provider->inputs.clear();
    provider->script = {[] { return result("One"); }, test.failure};
    const QList<QUuid> ids = addItems(4);
    run(ids, true);
    EXPECT_EQ(item(ids[1]).aiStatus(), ProcessingStatus::failed);
    // A stopping failure ends after calls one and two, leaving the count at 11. Otherwise all four
    // are called, three are applied and the count is 13.
    EXPECT_EQ(provider->inputs.size(), test.stops ? 2 : 4);
    EXPECT_EQ(item(ids[3]).aiStatus(),
              test.stops ? ProcessingStatus::skipped : ProcessingStatus::done);
    EXPECT_EQ(aiSettings().usedThisMonth, 10 + (test.stops ? 1 : 3));
    // In the cases that go on, the message outlasts the successful third and fourth calls.
    EXPECT_EQ(c.lastAIError(), test.message);
  }
}

TEST_F(AICataloguingTest, RejectedKeyOnTheSecondOfFourItemsEndsTheRun) {
  // The Messages API provider against a local server: the first call succeeds, the second
  // is answered 401.
  test::LocalHttpServer server;
  const QString text =
      R"({"title":"Budget","summary":"A table.","category":"Receipt","tags":["money"]})";
  const QJsonObject message{{"id", "msg_1"},
                            {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
  server.enqueue({200, QJsonDocument(message).toJson(QJsonDocument::Compact), {}});
  server.enqueue({401, R"({"type":"error","error":{"type":"authentication_error"}})", {}});
  QNetworkAccessManager session;
  session.setProxy(QNetworkProxy::NoProxy);
  // No confirmer is set in the options below, so this interactive run must not need to ask.
  changeSettings([](SettingsData &s) { s.ai.confirmBeforeCloudProcessing = false; });
  AICataloguing::Options o;
  o.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test-key")); };
  o.providerFactory = [&](const QString &apiKey, const QString &model) {
    return std::make_shared<AnthropicProvider>(apiKey, model, &session, server.baseUrl(), 10000);
  };
  ai = std::make_unique<AICataloguing>(*store, std::move(o));
  const QList<QUuid> ids = addItems(4);
  run(ids, true);

  EXPECT_EQ(server.requests().size(), 2);
  EXPECT_EQ(item(ids[0]).aiStatus(), ProcessingStatus::done);
  EXPECT_EQ(item(ids[0]).title, QStringLiteral("Budget"));
  EXPECT_EQ(item(ids[1]).aiStatus(), ProcessingStatus::failed);
  EXPECT_EQ(item(ids[2]).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(item(ids[3]).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(ai->lastAIError(), QStringLiteral("The API key was rejected. Check it in Settings."));
  // Only the applied result counts against the limit.
  EXPECT_EQ(aiSettings().usedThisMonth, 1);
  EXPECT_EQ(JobRepository(*store).jobs(ids[0])[0].provider, QStringLiteral("anthropic"));
}

TEST_F(AICataloguingTest, AServerOutageSpendsNoAllowanceAndStopsTheBatch) {
  // The Messages API provider against a local server that answers 503.
  test::LocalHttpServer server;
  // One answer for each item, so a run that wrongly went on would be seen as further requests.
  for (int i = 0; i < 3; ++i)
    server.enqueue({503, R"({"type":"error","error":{"type":"overloaded_error"}})", {}});
  QNetworkAccessManager session;
  session.setProxy(QNetworkProxy::NoProxy);
  changeSettings([](SettingsData &s) {
    s.ai.confirmBeforeCloudProcessing = false;
    s.ai.usedThisMonth = 42;
    s.ai.usageMonth = "2026-12";
  });
  AICataloguing::Options o;
  o.keyReader = [] { return QtFuture::makeReadyFuture(std::optional<QString>("sk-test-key")); };
  o.providerFactory = [&](const QString &apiKey, const QString &model) {
    return std::make_shared<AnthropicProvider>(apiKey, model, &session, server.baseUrl(), 10000);
  };
  // The clock must fall in the stored usage month; in another month the 42 would be reset and the
  // check on it would mean nothing.
  o.now = [this] { return now; };
  ai = std::make_unique<AICataloguing>(*store, std::move(o));
  const QList<QUuid> ids = addItems(3);
  run(ids, false);

  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_EQ(item(ids[0]).aiStatus(), ProcessingStatus::failed);
  EXPECT_EQ(item(ids[1]).aiStatus(), ProcessingStatus::skipped);
  EXPECT_EQ(ai->lastAIError(),
            QStringLiteral("The AI provider had a problem (HTTP 503). Try again."));
  EXPECT_EQ(aiSettings().usedThisMonth, 42);
}

TEST_F(AICataloguingTest, SettingsSavedDuringARunSurviveIt) {
  changeSettings([](SettingsData &s) { s.ai.confirmBeforeCloudProcessing = false; });
  AICataloguing &c = make();
  // Leaves the first run waiting on a timer, so the second one really overlaps it.
  provider->delayMs = 30;
  provider->whileCalling = [&] {
    // Saves while a call is under way. When the run later writes its usage count, it has to add it
    // to these newer settings; writing back a copy loaded at the start would lose the limit and
    // the model.
    c.saveSettings([](SettingsData &s) {
      s.ai.monthlyLimit = 500;
      s.ai.model = "another-model";
    });
  };
  auto first = c.enhanceWithAI({addItem()}, true);
  // A second run while the first is waiting for its answer is dropped.
  auto second = c.enhanceWithAI({addItem()}, false);
  // Finished without spinning the event loop: the second run is turned away at once and not
  // queued, and its item is not sent.
  EXPECT_TRUE(second.isFinished());
  EXPECT_TRUE(c.aiRunning());
  ASSERT_TRUE(test::spinFuture(first));
  EXPECT_EQ(provider->inputs.size(), 1);
  EXPECT_EQ(aiSettings().monthlyLimit, 500);
  EXPECT_EQ(aiSettings().model, "another-model");
  EXPECT_EQ(aiSettings().usedThisMonth, 1);
  EXPECT_FALSE(c.aiRunning());
}

// A key that cannot be read ends the run with the keyring's reason, told like a failed request.
TEST_F(AICataloguingTest, AnUnreadableKeyIsTold) {
  AICataloguing::Options o;
  o.keyReader = [] {
    QPromise<std::optional<QString>> promise;
    promise.start();
    // The exception's what() text becomes the last error word for word.
    promise.setException(std::make_exception_ptr(std::runtime_error("The keyring is locked")));
    promise.finish();
    return promise.future();
  };
  o.providerFactory = [this](const QString &, const QString &) {
    return std::shared_ptr<AIProvider>(provider);
  };
  ai = std::make_unique<AICataloguing>(*store, std::move(o));
  run({addItem()}, false);
  EXPECT_TRUE(provider->inputs.isEmpty());
  EXPECT_EQ(ai->lastAIError(), QStringLiteral("The keyring is locked"));
  // The early end must release the running state too, or later runs would be dropped.
  EXPECT_FALSE(ai->aiRunning());
}
