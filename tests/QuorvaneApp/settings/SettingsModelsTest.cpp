/*
 * Drives the models behind the General and AI settings tabs directly, without any QML. The launch
 * at login tests compare the switch with the autostart entry on disk. The AI tests seed the
 * settings document, build a model, call loadOnce() and then compare the model with the document
 * as read again from the store. Keys go to a fake keyring, which has to be attached before
 * loading; its answers arrive through futures, so tests spin until the key is no longer pending.
 * Refused saves are produced by holding a ReadOnlyStore for the length of a block.
 */
#include "QuorvaneApp/settings/AISettingsModel.h"
#include "QuorvaneApp/settings/GeneralSettingsModel.h"

#include "HubFixture.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/AutostartEntry.h"
#include "ReadOnlyStore.h"

#include <QPromise>
#include <QSignalSpy>

namespace quorvane::test {
namespace {

// ---- launch at login ----

TEST(GeneralSettingsModelTest, TheSwitchFollowsTheAutostartEntry) {
  // Declared first, so the temporary home is in place before the autostart path is worked out and
  // is still there when the model is destroyed.
  TempHome home;
  const QString path = AutostartEntry::defaultPath();
  GeneralSettingsModel model;
  // The path has a space in it, so the entry must still be recognised as enabled when the
  // program's path needs quoting or escaping.
  model.setProgram(QStringLiteral("/opt/My Apps/quorvane"));
  EXPECT_FALSE(model.launchAtLogin());

  model.setLaunchAtLogin(true);
  EXPECT_TRUE(model.launchAtLogin());
  EXPECT_TRUE(model.loginError().isEmpty());
  EXPECT_TRUE(AutostartEntry::isEnabled(path));
  // A new tab starts from the entry, the only record of the choice.
  EXPECT_TRUE(GeneralSettingsModel().launchAtLogin());

  model.setLaunchAtLogin(false);
  EXPECT_FALSE(model.launchAtLogin());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(GeneralSettingsModel().launchAtLogin());
}

TEST(GeneralSettingsModelTest, AFailedWriteShowsWhyAndTheSwitchGoesBack) {
  TempHome home;
  const QString folder = QFileInfo(AutostartEntry::defaultPath()).absolutePath();
  // Only the parent of the autostart folder is made. The blocker needs it to exist, and the
  // folder's own name has to stay free for the blocker to take.
  QDir().mkpath(QFileInfo(folder).absolutePath());
  QFile blocker(folder); // a file where the autostart folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  GeneralSettingsModel model;
  QSignalSpy switched(&model, &GeneralSettingsModel::launchAtLoginChanged);
  model.setLaunchAtLogin(true);
  EXPECT_FALSE(model.launchAtLogin());
  EXPECT_FALSE(model.loginError().isEmpty());
  EXPECT_EQ(switched.count(), 0); // shown off all along: no second attempt is triggered

  // The next successful change clears the message.
  QFile::remove(folder);
  model.setLaunchAtLogin(true);
  EXPECT_TRUE(model.launchAtLogin());
  EXPECT_TRUE(model.loginError().isEmpty());
}

// ---- the AI tab ----

// A keyring that answers when the test says so.
struct FakeKeyring {
  // What a read answers and what an accepted write changes; std::nullopt stands for no key.
  std::optional<QString> stored;
  // Looked at on each write, so a test can let one press fail and the next succeed on the same
  // model.
  bool failWrites = false;
  // Every write asked for, refused ones included, in order. A removal appears as std::nullopt.
  QList<std::optional<QString>> writes;
  // The promise behind the latest held write. The test completes it with addResult() and finish();
  // it is empty until a write has been held.
  std::optional<QPromise<KeychainStore::Outcome>> pending;
  bool holdWrites = false;

  // Replaces the model's key store with two callbacks that capture this object by pointer, so the
  // keyring must outlive any use the model makes of them. As a fixture member it outlives the
  // models that are local to a test.
  void attach(AISettingsModel &model) {
    model.setKeyStore([this] { return QtFuture::makeReadyFuture(stored); },
                      [this](const std::optional<QString> &value) {
                        writes.append(value);
                        KeychainStore::Outcome outcome{
                            !failWrites, failWrites ? QStringLiteral("No keyring") : QString()};
                        if (outcome)
                          stored = value && !value->isEmpty() ? value : std::nullopt;
                        if (holdWrites) {
                          // By now the stored key has already changed; only the answer is held
                          // back. The outcome worked out above is not used on this path, the test
                          // supplies its own.
                          pending.emplace();
                          pending->start();
                          return pending->future();
                        }
                        return QtFuture::makeReadyFuture(outcome);
                      });
  }
};

class AISettingsModelTest : public HubTest {
protected:
  // Reads through a new repository on each call, so comparisons are made with what was saved and
  // not with what a model remembers.
  SettingsData document() { return SettingsRepository(*store).load(); }
  // Loads, changes and saves the whole document, so fields the callback does not touch keep their
  // values.
  void setDocument(const std::function<void(SettingsData &)> &change) {
    SettingsRepository repo(*store);
    SettingsData data = repo.load();
    change(data);
    repo.save(data);
  }
  // Returns a model that is wired but not loaded. The keyring is attached here, before loadOnce(),
  // so that the first question about the key already goes to the fake one.
  std::unique_ptr<AISettingsModel> makeModel() {
    auto model = std::make_unique<AISettingsModel>();
    model->wiring().setServices(hub.get());
    keyring.attach(*model);
    return model;
  }
  FakeKeyring keyring;
};

TEST_F(AISettingsModelTest, LoadingShowsTheStoredValuesAndWritesNothing) {
  setDocument([](SettingsData &data) {
    data.ai.enabled = true;
    data.ai.model = QStringLiteral("claude-test");
    data.ai.processAutomatically = true;
    data.ai.confirmBeforeCloudProcessing = false;
    data.ai.monthlyLimit = 7000; // hand-edited, beyond the stepper
    data.ai.usedThisMonth = 12;
  });
  // Taken after seeding and before loading, so any write made by loading would show up as a
  // difference.
  const SettingsData before = document();
  keyring.stored = QStringLiteral("sk-stored");

  auto model = makeModel();
  EXPECT_FALSE(model->loaded());
  model->loadOnce();
  EXPECT_TRUE(model->loaded());
  EXPECT_TRUE(model->aiEnabled());
  EXPECT_EQ(model->model(), "claude-test");
  EXPECT_TRUE(model->processAutomatically());
  EXPECT_FALSE(model->confirmBeforeSending());
  // The limit is shown as stored, not cut to the 5000 that the setter allows.
  EXPECT_EQ(model->monthlyLimit(), 7000);
  EXPECT_EQ(model->usageText(), "12 of 7000");
  // The document's values are there as soon as loadOnce() returns, but the key state has to wait
  // for the keyring's future.
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_TRUE(model->keyIsSaved());
  EXPECT_EQ(model->keyFieldTitle(), "API key saved in your desktop's keyring");
  EXPECT_EQ(model->keyButtonTitle(), "Remove");
  EXPECT_EQ(document(), before);
  EXPECT_TRUE(keyring.writes.isEmpty());

  // Later showings of the tab do not read again.
  setDocument([](SettingsData &data) { data.ai.usedThisMonth = 40; });
  model->loadOnce();
  EXPECT_EQ(model->usageText(), "12 of 7000");
}

TEST_F(AISettingsModelTest, WithoutAHubNothingLoadsAndTheNextShowingTriesAgain) {
  AISettingsModel model;
  model.wiring().setServices(nullptr);
  keyring.attach(model);
  model.loadOnce();
  EXPECT_FALSE(model.loaded());
  EXPECT_FALSE(model.aiEnabled());
  // With nothing loaded the model shows its built-in limit.
  EXPECT_EQ(model.monthlyLimit(), 300);
  model.setAiEnabled(true); // only the view changes
  EXPECT_TRUE(model.aiEnabled());
  model.wiring().setServices(hub.get());
  // The first call left the model unloaded, so this one does read. It replaces the unsaved switch
  // position set above with the stored one, which is off.
  model.loadOnce();
  EXPECT_TRUE(model.loaded());
  EXPECT_FALSE(model.aiEnabled());
}

// Each row applies one control to the model and the same change to a copy of the document, then
// compares whole documents, so a control that also altered another field would fail.
TEST_F(AISettingsModelTest, EachControlWritesItsOneField) {
  auto model = makeModel();
  model->loadOnce();
  // The model name is stored exactly as submitted, spaces included, and may be empty. Limits are
  // held to 50 through 5000: 0 is stored as 50 and 5050 as 5000, while 350 goes through unchanged.
  const struct {
    const char *control;
    std::function<void(AISettingsModel &)> act;
    std::function<void(SettingsData::AI &)> expect;
  } cases[] = {
      {"enable", [](AISettingsModel &m) { m.setAiEnabled(true); },
       [](SettingsData::AI &ai) { ai.enabled = true; }},
      {"model", [](AISettingsModel &m) { m.submitModel(QStringLiteral("  claude x ")); },
       [](SettingsData::AI &ai) { ai.model = QStringLiteral("  claude x "); }},
      {"empty model", [](AISettingsModel &m) { m.submitModel(QString()); },
       [](SettingsData::AI &ai) { ai.model = QString(); }},
      {"automatic", [](AISettingsModel &m) { m.setProcessAutomatically(true); },
       [](SettingsData::AI &ai) { ai.processAutomatically = true; }},
      {"confirm", [](AISettingsModel &m) { m.setConfirmBeforeSending(false); },
       [](SettingsData::AI &ai) { ai.confirmBeforeCloudProcessing = false; }},
      {"limit", [](AISettingsModel &m) { m.setMonthlyLimit(350); },
       [](SettingsData::AI &ai) { ai.monthlyLimit = 350; }},
      {"limit below", [](AISettingsModel &m) { m.setMonthlyLimit(0); },
       [](SettingsData::AI &ai) { ai.monthlyLimit = 50; }},
      {"limit above", [](AISettingsModel &m) { m.setMonthlyLimit(5050); },
       [](SettingsData::AI &ai) { ai.monthlyLimit = 5000; }},
  };
  // All rows share one model and one store, so changes add up from row to row; the expected
  // document is therefore read afresh each time. The checks after the loop rely on the last limit
  // row and the confirm row.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    SettingsData expected = document();
    c.expect(expected.ai);
    c.act(*model);
    EXPECT_EQ(document(), expected);
  }
  // Switching AI off keeps the other values.
  model->setAiEnabled(false);
  EXPECT_EQ(model->monthlyLimit(), 5000);
  EXPECT_FALSE(model->confirmBeforeSending());
}

// A control whose value the store refused goes back to what is stored, and the banner says why.
TEST_F(AISettingsModelTest, ARefusedSaveIsToldAndTheControlShowsWhatIsStored) {
  auto model = makeModel();
  model->loadOnce();
  QSignalSpy changed(&hub->ai(), &AICataloguing::configurationChanged);
  const SettingsData before = document();
  {
    // Saving is refused only while this object lives. Both changes are tried inside the block, and
    // the checks follow once the store takes writes again.
    ReadOnlyStore readOnly(*store);
    model->setAiEnabled(true);
    model->setMonthlyLimit(350);
  }
  EXPECT_FALSE(model->aiEnabled());
  EXPECT_EQ(model->monthlyLimit(), before.ai.monthlyLimit);
  EXPECT_EQ(document(), before);
  // A refused save must not announce a new configuration, since what is in force has not changed.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(hub->banner().transientMessageText().startsWith(
      QStringLiteral("The AI settings could not be saved: ")))
      << hub->banner().transientMessageText().toStdString();
}

// The model field keeps a model the store refused, for another try, while the stored value
// stays what is in force; once taken it is both.
TEST_F(AISettingsModelTest, ARefusedModelStaysInTheField) {
  setDocument([](SettingsData &data) { data.ai.model = QStringLiteral("claude-stored"); });
  auto model = makeModel();
  model->loadOnce();
  EXPECT_EQ(model->modelDraft(), "claude-stored");
  // Stands for typing in the field: it changes the draft and saves nothing. submitModel() is what
  // tries to store it, and its result tells whether the store took it.
  model->setModelDraft(QStringLiteral("claude-typed"));
  {
    ReadOnlyStore readOnly(*store);
    EXPECT_FALSE(model->submitModel(QStringLiteral("claude-typed")));
  }
  EXPECT_EQ(model->modelDraft(), "claude-typed");
  // model() keeps naming the value in force while modelDraft() holds what was typed; the two agree
  // again only after an accepted submit.
  EXPECT_EQ(model->model(), "claude-stored");
  EXPECT_EQ(document().ai.model, "claude-stored");
  EXPECT_TRUE(
      hub->banner().transientMessageText().startsWith("The AI settings could not be saved: "));

  // Another control's change redraws the values; the typed model is not overwritten.
  model->setProcessAutomatically(true);
  EXPECT_EQ(model->modelDraft(), "claude-typed");

  EXPECT_TRUE(model->submitModel(QStringLiteral("claude-typed")));
  EXPECT_EQ(model->model(), "claude-typed");
  EXPECT_EQ(document().ai.model, "claude-typed");
}

TEST_F(AISettingsModelTest, TheUsageLineFollowsTheLimit) {
  setDocument([](SettingsData &data) { data.ai.usedThisMonth = 12; });
  auto model = makeModel();
  model->loadOnce();
  EXPECT_EQ(model->limitText(), "Monthly limit: 300 screenshots");
  // One step up from the default: 300 plus a step of 50 gives 350, and both lines must name the
  // new limit without another load.
  model->setMonthlyLimit(model->monthlyLimit() + AISettingsModel::limitStepValue);
  EXPECT_EQ(model->usageText(), "12 of 350");
  EXPECT_EQ(model->limitText(), "Monthly limit: 350 screenshots");
}

// One model is taken through the life of a key: empty, refused, saved, typed over, refused
// removal, removed. Each stage starts from the state the one before left, so their order matters.
TEST_F(AISettingsModelTest, TheKeyStateFollowsTheKeyringsAnswer) {
  auto model = makeModel();
  model->loadOnce();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_FALSE(model->keyIsSaved());
  EXPECT_EQ(model->keyFieldTitle(), "Anthropic API key");

  // Save with nothing typed does nothing.
  EXPECT_EQ(model->keyButtonTitle(), "Save");
  model->pressKeyButton();
  EXPECT_TRUE(keyring.writes.isEmpty());

  // A refused write keeps the draft and says why.
  keyring.failWrites = true;
  model->setApiKeyDraft(QStringLiteral("sk-typed"));
  model->pressKeyButton();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_FALSE(model->keyIsSaved());
  EXPECT_EQ(model->apiKeyDraft(), "sk-typed");
  EXPECT_EQ(model->keyMessage(), "No keyring");

  keyring.failWrites = false;
  // The draft survived the refusal, so pressing again is enough to retry with the same key.
  model->pressKeyButton();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_TRUE(model->keyIsSaved());
  EXPECT_TRUE(model->apiKeyDraft().isEmpty());
  EXPECT_TRUE(model->keyMessage().isEmpty());
  EXPECT_EQ(keyring.stored, "sk-typed");
  EXPECT_EQ(model->keyButtonTitle(), "Remove");

  // Typing turns Remove into Save, which replaces the key; clearing shows Remove again.
  model->setApiKeyDraft(QStringLiteral("s"));
  EXPECT_EQ(model->keyButtonTitle(), "Save");
  model->setApiKeyDraft(QString());
  EXPECT_EQ(model->keyButtonTitle(), "Remove");

  // A refused removal leaves the key shown as saved.
  keyring.failWrites = true;
  // With a saved key and an empty draft this press asks for a removal.
  model->pressKeyButton();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_TRUE(model->keyIsSaved());
  EXPECT_FALSE(model->keyMessage().isEmpty());

  keyring.failWrites = false;
  model->pressKeyButton();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_FALSE(model->keyIsSaved());
  EXPECT_EQ(keyring.stored, std::nullopt);
  // The fake would treat an empty string as a removal too, so the recorded write is checked to see
  // that the model really sent std::nullopt.
  EXPECT_EQ(keyring.writes.last(), std::nullopt);
}

TEST_F(AISettingsModelTest, NoSecondCallWhileOneIsPending) {
  auto model = makeModel();
  model->loadOnce();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  // Set after loading has finished; from here each write stays unanswered until the test completes
  // its promise.
  keyring.holdWrites = true;
  model->setApiKeyDraft(QStringLiteral("sk-one"));
  model->pressKeyButton();
  EXPECT_TRUE(model->keyPending());
  // The first write is still waiting, so this press must not reach the keyring; the count of one
  // write below shows that.
  model->pressKeyButton();
  EXPECT_EQ(keyring.writes.size(), 1);
  // The result has to be added before finish(), because a finished promise takes no more results.
  keyring.pending->addResult(KeychainStore::Outcome{true, {}});
  keyring.pending->finish();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_TRUE(model->keyIsSaved());
}

// The keyring may ask for its own password in a window of its own: the field says what it
// waits for meanwhile, and says nothing once it answered.
TEST_F(AISettingsModelTest, APendingWriteSaysItWaitsForTheKeyring) {
  auto model = makeModel();
  model->loadOnce();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  keyring.holdWrites = true;
  model->setApiKeyDraft(QStringLiteral("sk-one"));
  model->pressKeyButton();
  EXPECT_EQ(model->keyMessage(), QStringLiteral("Waiting for your keyring\u2026"));
  // A successful answer clears the waiting text as well as the pending state.
  keyring.pending->addResult(KeychainStore::Outcome{true, {}});
  keyring.pending->finish();
  ASSERT_TRUE(spinUntil([&] { return !model->keyPending(); }));
  EXPECT_EQ(model->keyMessage(), QString());
}

// A stored limit outside the stepper's usual range is the one in force: the stepper's range
// takes it in, so the stepper, the limit line and the usage line name the same limit.
TEST_F(AISettingsModelTest, TheStepperShowsAStoredLimitOutsideItsRange) {
  // A stored limit and the stepper range expected for it. The range widens only on the side where
  // the limit falls outside.
  struct Case {
    std::int64_t stored;
    int minimum, maximum;
  };
  // A stored 10 lowers the minimum to 10 and leaves the maximum alone; 9000 raises the maximum to
  // 9000 and leaves the minimum; 300 lies inside and changes neither.
  for (const Case &c :
       {Case{10, 10, AISettingsModel::maximumLimitValue},
        Case{300, AISettingsModel::minimumLimitValue, AISettingsModel::maximumLimitValue},
        Case{9000, AISettingsModel::minimumLimitValue, 9000}}) {
    setDocument([&](SettingsData &data) {
      data.ai.monthlyLimit = c.stored;
      data.ai.usedThisMonth = 12;
    });
    // A new model for each case, because loadOnce() reads the document only the first time.
    auto model = makeModel();
    model->loadOnce();
    EXPECT_EQ(model->stepperMinimum(), c.minimum) << c.stored;
    EXPECT_EQ(model->stepperMaximum(), c.maximum) << c.stored;
    EXPECT_EQ(model->monthlyLimit(), int(c.stored));
    EXPECT_EQ(model->usageText(), QStringLiteral("12 of %1").arg(c.stored));
    // Loading writes nothing back.
    EXPECT_EQ(document().ai.monthlyLimit, c.stored);
  }
}

} // namespace
} // namespace quorvane::test
