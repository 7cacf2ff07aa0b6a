// The AI tab's key field against a real secret service (tests/support/session --keyring), and
// once more where no session bus can be reached (QUORVANE_KEYCHAIN_EXPECT=none).
#include "QuorvaneApp/inspector/InspectorDetails.h"
#include "QuorvaneApp/settings/AISettingsModel.h"
#include "QuorvaneApp/state/AppModel.h"

#include "HubFixture.h"

namespace quorvane::test {
namespace {

// The comparison is exact, so an unset variable or any other value means a secret service is
// expected. Each test skips in the run it is not meant for: one run covers the first two, the
// other covers the last.
bool noServiceExpected() {
  return qEnvironmentVariable("QUORVANE_KEYCHAIN_EXPECT") == "none";
}

// Each test gets a model of its own, wired to the fixture's hub and with no replacement key store
// set, so the model and the tests' own KeychainStore calls reach the same keyring.
class SettingsKeySession : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    // The keyring outlives a single test, so a key left by an earlier one is removed first; the
    // tests start by expecting that no key is saved.
    if (!noServiceExpected())
      await(KeychainStore::set(std::nullopt, KeychainStore::anthropicAccount));
    model = std::make_unique<AISettingsModel>();
    model->wiring().setServices(hub.get());
    model->loadOnce();
    // Loading asks the keyring and the answer comes later. Without this wait a test could press
    // the button while that question is still pending.
    ASSERT_TRUE(spinUntil([&] { return !model->key()->pending(); }));
  }
  void TearDown() override {
    // The model holds a pointer to the hub, so it goes before the base class takes the hub down.
    model.reset();
    HubTest::TearDown();
  }
  // Saves or removes, depending on what the button currently offers, and runs the event loop until
  // the keyring has answered. A timeout here ends only this helper, not the test that called it.
  void press() {
    model->key()->pressButton();
    ASSERT_TRUE(spinUntil([&] { return !model->key()->pending(); }));
  }
  std::unique_ptr<AISettingsModel> model;
};

TEST_F(SettingsKeySession, SaveAndRemoveTheKey) {
  if (noServiceExpected())
    GTEST_SKIP() << "no secret service in this run";
  EXPECT_FALSE(model->key()->isSaved());
  model->key()->setDraft(QStringLiteral("sk-session-key"));
  press();
  EXPECT_TRUE(model->key()->isSaved()) << model->key()->message().toStdString();
  EXPECT_TRUE(model->key()->draft().isEmpty());
  // Reads the key back past the model, so the check does not rest on the model's own idea of what
  // was saved.
  const QFuture<std::optional<QString>> stored =
      KeychainStore::get(KeychainStore::anthropicAccount);
  await(stored);
  EXPECT_EQ(stored.result(), "sk-session-key");

  // With AI on and a key, cataloguing counts as set up; after Remove it does not.
  model->setAiEnabled(true);
  QFuture<bool> configured = hub->ai().aiIsConfigured();
  await(configured);
  EXPECT_TRUE(configured.result());

  // A new tab sees the stored key.
  AISettingsModel again;
  again.wiring().setServices(hub.get());
  again.loadOnce();
  ASSERT_TRUE(spinUntil([&] { return !again.key()->pending(); }));
  EXPECT_TRUE(again.key()->isSaved());

  EXPECT_EQ(model->key()->buttonTitle(), "Remove");
  // The draft was emptied by the save, so the same press now removes the key.
  press();
  EXPECT_FALSE(model->key()->isSaved());
  configured = hub->ai().aiIsConfigured();
  await(configured);
  EXPECT_FALSE(configured.result());
  // The switch is still on, so it is the missing key alone that makes cataloguing count as not set
  // up.
  EXPECT_TRUE(model->aiEnabled());
}

TEST_F(SettingsKeySession, SavingTheKeyOffersEnhanceWithAIWithoutARestart) {
  if (noServiceExpected())
    GTEST_SKIP() << "no secret service in this run";
  model->setAiEnabled(true);
  const QUuid id = addItem(QStringLiteral("Timetable"));
  setOCR(id, {QStringLiteral("Harbour ferry timetable")});
  hub->screenshots().update(id, [](ScreenshotItem &i) { i.setOcrStatus(ProcessingStatus::done); });
  AppModel app;
  InspectorDetails inspector;
  inspector.wiring().setAppModel(&app);
  inspector.wiring().setServices(hub.get());
  app.itemSelection()->setSelectedIDs({id}, id);
  ASSERT_TRUE(inspector.hasItem());
  // The inspector's own question to the keyring has its answer once a later one has.
  await(hub->ai().aiIsConfigured());
  QCoreApplication::processEvents();
  EXPECT_FALSE(inspector.details().aiConfigured);

  model->key()->setDraft(QStringLiteral("sk-session-key"));
  press();
  ASSERT_TRUE(model->key()->isSaved()) << model->key()->message().toStdString();
  // The inspector is neither rewired nor given a new selection here; the news of the key has to
  // reach it while it is already showing the item.
  EXPECT_TRUE(spinUntil([&] { return inspector.details().aiConfigured; }));

  press(); // Remove
  EXPECT_TRUE(spinUntil([&] { return !inspector.details().aiConfigured; }));
}

TEST_F(SettingsKeySession, WithoutASecretServiceTheKeyIsNotShownAsSaved) {
  if (!noServiceExpected())
    GTEST_SKIP() << "a secret service runs";
  EXPECT_FALSE(model->key()->isSaved());
  model->key()->setDraft(QStringLiteral("sk-nowhere"));
  press();
  EXPECT_FALSE(model->key()->isSaved());
  EXPECT_FALSE(model->key()->message().isEmpty());
  // A failed save keeps the typed key and the Save button, so the user can try again without
  // retyping.
  EXPECT_EQ(model->key()->draft(), "sk-nowhere");
  EXPECT_EQ(model->key()->buttonTitle(), "Save");
}

} // namespace
} // namespace quorvane::test
