#include "QuorvaneApp/settings/AIKeyModel.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/state/AppWiring.h"

namespace quorvane {

AIKeyModel::AIKeyModel(AppWiring &wiring, QObject *parent)
    : QObject(parent), wiring_(wiring),
      reader_([] { return KeychainStore::get(KeychainStore::anthropicAccount); }),
      writer_([](const std::optional<QString> &value) {
        return KeychainStore::set(value, KeychainStore::anthropicAccount);
      }) {}

void AIKeyModel::setStore(Reader reader, Writer writer) {
  reader_ = std::move(reader);
  writer_ = std::move(writer);
}

QString AIKeyModel::note() {
  return tr("Stored in your desktop's keyring — never in files or logs.");
}

QString AIKeyModel::fieldTitle() const {
  return isSaved_ ? tr("API key saved in your desktop's keyring") : tr("Anthropic API key");
}

QString AIKeyModel::buttonTitle() const {
  return buttonRemoves() ? tr("Remove") : tr("Save");
}

void AIKeyModel::setDraft(const QString &draft) {
  if (draft_ == draft)
    return;
  draft_ = draft;
  emit changed();
}

void AIKeyModel::load() {
  pending_ = true;
  emit changed();
  whenFinished(this, reader_(), [this](const std::optional<QString> &key) {
    pending_ = false;
    isSaved_ = key.has_value();
    emit changed();
  });
}

void AIKeyModel::pressButton() {
  if (pending_)
    return;
  if (buttonRemoves())
    write(std::nullopt);
  else if (!draft_.isEmpty())
    write(draft_);
}

void AIKeyModel::write(const std::optional<QString> &value) {
  pending_ = true;
  // The keyring may be asking for its own password meanwhile, in a window of its own.
  message_ = waitingText();
  emit changed();
  const bool saving = value.has_value();
  whenFinished(this, writer_(value), [this, saving](const KeychainStore::Outcome &outcome) {
    pending_ = false;
    message_.clear();
    if (outcome) {
      isSaved_ = saving;
      if (saving)
        draft_.clear();
      // The menus and the inspector offer "Enhance with AI" from now on (or no longer).
      if (AppServices *services = wiring_.services())
        services->ai().noteKeyChanged();
    } else {
      // The draft stays for another try; the keyring's reason shows under the field.
      message_ = outcome.message.isEmpty() ? tr("Your desktop's keyring did not take the change.")
                                           : outcome.message;
    }
    emit changed();
  });
}

} // namespace quorvane
