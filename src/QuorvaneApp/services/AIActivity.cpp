/*
 * Mirrors the state of AI cataloguing for the views by filling in its four callbacks, which hold
 * this object's address and so must not be called after it is gone. Run state and the last error
 * become properties, and failures per item are kept in a hash until a result for that item is
 * stored.
 */
#include "QuorvaneApp/services/AIActivity.h"

#include "QuorvaneApp/services/AICataloguing.h"
#include "QuorvaneApp/services/Banner.h"

namespace quorvane {

AIActivity::AIActivity(AICataloguing &ai, Banner &banner,
                       std::function<void(const QUuid &)> applied, QObject *parent)
    : QObject(parent), ai_(ai), banner_(banner) {
  ai_.onRunningChanged = [this](bool running) { setAiRunning(running); };
  ai_.onLastErrorChanged = [this](const std::optional<QString> &text) {
    // Several items failing with the same text flash one banner. A new run clears the error when
    // it starts sending, so the same text can flash again then.
    if (lastAIError_ != text) {
      lastAIError_ = text;
      emit lastAIErrorChanged();
      // Runs start on their own after text recognition; their failures are told here.
      if (text)
        banner_.flash(*text);
    }
  };
  ai_.onItemFailed = [this](const QUuid &id, const QString &message) {
    aiItemErrors_.insert(id, message);
  };
  ai_.onApplied = [this, applied = std::move(applied)](const QUuid &id) {
    aiItemErrors_.remove(id);
    if (applied)
      applied(id);
  };
}

std::optional<QString> AIActivity::aiErrorFor(const QUuid &id) const {
  const auto found = aiItemErrors_.constFind(id);
  return found == aiItemErrors_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void AIActivity::setAiRunning(bool running) {
  if (aiRunning_ == running)
    return;
  aiRunning_ = running;
  emit aiRunningChanged();
}

void AIActivity::setLastAIError(const std::optional<QString> &text) {
  ai_.setLastAIError(text); // reported back through onLastErrorChanged
  if (lastAIError_ != text) {
    lastAIError_ = text;
    emit lastAIErrorChanged();
  }
}

void AIActivity::setLastAIErrorText(const QString &text) {
  setLastAIError(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

} // namespace quorvane
