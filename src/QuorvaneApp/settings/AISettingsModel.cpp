/*
 * Keeps the AI tab's working copy of the stored settings and writes each control's change back.
 * loadOnce() fills ai_ from the services and then asks the keyring whether a key is stored. Each
 * setter hands save() a small function that changes one field; save() applies it to ai_ for
 * display, then to the stored document, and reads ai_ again if the store refuses. The API key
 * takes its own path through pressKeyButton() and writeKey(), where whether a key is saved follows
 * the keyring's answer.
 */
#include "QuorvaneApp/settings/AISettingsModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/services/WhenFinished.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/Log.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <memory>

namespace quorvane {

// The callback given to wiring_ captures this object, so start() waits for the constructor's body,
// when the other members are built.
AISettingsModel::AISettingsModel(QObject *parent)
    : QObject(parent), wiring_([this] { rewire(); }),
      keyReader_([] { return KeychainStore::get(KeychainStore::anthropicAccount); }),
      keyWriter_([](const std::optional<QString> &value) {
        return KeychainStore::set(value, KeychainStore::anthropicAccount);
      }) {
  wiring_.start();
}

void AISettingsModel::setKeyStore(KeyReader reader, KeyWriter writer) {
  keyReader_ = std::move(reader);
  keyWriter_ = std::move(writer);
}

QString AISettingsModel::enableNote() {
  return tr("Off by default — %1 is fully local without it. When enabled, only a screenshot's "
            "recognized text is sent to the provider, never the image. Processing uses your own "
            "API key.")
      .arg(BrandConfig::productName);
}

QString AISettingsModel::keyNote() {
  return tr("Stored in your desktop's keyring — never in files or logs.");
}

QString AISettingsModel::limitText() const {
  return tr("Monthly limit: %1").arg(CountText::screenshots(ai_.monthlyLimit));
}

// Clamps the stored limit to 0..50: a limit of 200 gives the usual minimum 50, a stored 20 gives
// 20, and a negative one gives 0.
int AISettingsModel::stepperMinimum() const {
  return int(std::clamp<std::int64_t>(ai_.monthlyLimit, 0, minimumLimitValue));
}

// The mirror of stepperMinimum(): a limit of 200 gives the usual 5000, a stored 8000 gives 8000.
// The upper bound keeps the 64-bit limit within what the cast to int can hold.
int AISettingsModel::stepperMaximum() const {
  return int(std::clamp<std::int64_t>(ai_.monthlyLimit, maximumLimitValue,
                                      std::numeric_limits<int>::max()));
}

QString AISettingsModel::usageText() const {
  return tr("%1 of %2").arg(ai_.usedThisMonth).arg(ai_.monthlyLimit);
}

QString AISettingsModel::keyFieldTitle() const {
  return keyIsSaved_ ? tr("API key saved in your desktop's keyring") : tr("Anthropic API key");
}

QString AISettingsModel::keyButtonTitle() const {
  return keyButtonRemoves() ? tr("Remove") : tr("Save");
}

void AISettingsModel::setModelDraft(const QString &draft) {
  if (modelDraft_ == draft)
    return;
  modelDraft_ = draft;
  emit modelDraftChanged();
}

void AISettingsModel::setApiKeyDraft(const QString &draft) {
  if (apiKeyDraft_ == draft)
    return;
  apiKeyDraft_ = draft;
  emit keyChanged();
}

void AISettingsModel::loadOnce() {
  if (loaded_)
    return;
  AppServices *services = wiring_.services();
  if (!services)
    return; // tried again the next time the tab shows
  // Set before valuesChanged goes out, because that signal also announces `loaded`.
  loaded_ = true;
  ai_ = services->ai().aiSettings();
  emit valuesChanged();
  // The draft is a string of its own, so when a refused save reads ai_ again the typed model name
  // stays.
  setModelDraft(ai_.model);

  // Until the keyring answers, pressKeyButton() ignores presses, since it is not yet known whether
  // a key is stored.
  keyPending_ = true;
  emit keyChanged();
  whenFinished(this, keyReader_(), [this](const std::optional<QString> &key) {
    keyPending_ = false;
    keyIsSaved_ = key.has_value();
    emit keyChanged();
  });
}

bool AISettingsModel::save(const std::function<void(SettingsData::AI &)> &change) {
  change(ai_);
  emit valuesChanged();
  AppServices *services = wiring_.services();
  if (!services)
    return true;
  // Shared with the completion below, which may run after save() has returned when the store is
  // busy.
  auto stored = std::make_shared<bool>(false);
  services->userWrites().run(
      [services, change] {
        // Changes the one field in the document being stored instead of copying ai_ over it, so
        // the other fields keep their stored values.
        services->ai().storeSettings([&change](SettingsData &document) { change(document.ai); });
      },
      [self = QPointer<AISettingsModel>(this), services,
       stored](const std::optional<QString> &failure) {
        *stored = !failure;
        if (!failure)
          return;
        qCWarning(logActions).noquote() << "Saving the AI settings failed:" << *failure;
        // The controls go back to what is stored.
        if (self) {
          self->ai_ = services->ai().aiSettings();
          emit self->valuesChanged();
        }
        // Outside the check on `self`, so the failure is told even when the tab's model is already
        // gone.
        services->banner().flash(tr("The AI settings could not be saved: %1").arg(*failure));
      });
  // Still false while the write waits for a busy store, so false means "not stored yet" as well as
  // "refused".
  return *stored;
}

void AISettingsModel::setAiEnabled(bool enabled) {
  save([enabled](SettingsData::AI &ai) { ai.enabled = enabled; });
}

bool AISettingsModel::submitModel(const QString &model) {
  // The field shows the typed text whatever the store answers: stored, it is the value;
  // refused, it waits there for another try.
  setModelDraft(model);
  return save([model](SettingsData::AI &ai) { ai.model = model; });
}

void AISettingsModel::setProcessAutomatically(bool on) {
  save([on](SettingsData::AI &ai) { ai.processAutomatically = on; });
}

void AISettingsModel::setConfirmBeforeSending(bool on) {
  save([on](SettingsData::AI &ai) { ai.confirmBeforeCloudProcessing = on; });
}

void AISettingsModel::setMonthlyLimit(int limit) {
  // Uses the fixed bounds, not the widened stepper range: 20 becomes 50 and 8000 becomes 5000.
  const std::int64_t bounded = std::clamp(limit, minimumLimitValue, maximumLimitValue);
  save([bounded](SettingsData::AI &ai) { ai.monthlyLimit = bounded; });
}

void AISettingsModel::pressKeyButton() {
  if (keyPending_)
    return;
  if (keyButtonRemoves())
    writeKey(std::nullopt);
  else if (!apiKeyDraft_.isEmpty())
    writeKey(apiKeyDraft_);
}

void AISettingsModel::writeKey(const std::optional<QString> &value) {
  keyPending_ = true;
  // The keyring may be asking for its own password meanwhile, in a window of its own.
  keyMessage_ = waitingText();
  emit keyChanged();
  // The outcome tells only whether the call worked, so the callback has to remember whether it was
  // a save or a removal.
  const bool saving = value.has_value();
  whenFinished(this, keyWriter_(value), [this, saving](const KeychainStore::Outcome &outcome) {
    keyPending_ = false;
    keyMessage_.clear();
    if (outcome) {
      keyIsSaved_ = saving;
      if (saving)
        apiKeyDraft_.clear();
      // The menus and the inspector offer "Enhance with AI" from now on (or no longer).
      if (AppServices *services = wiring().services())
        services->ai().noteKeyChanged();
    } else {
      // The draft stays for another try; the keyring's reason shows under the field.
      keyMessage_ = outcome.message.isEmpty()
                        ? tr("Your desktop's keyring did not take the change.")
                        : outcome.message;
    }
    emit keyChanged();
  });
}

} // namespace quorvane
