/*
 * Holds one optional message and a single-shot timer that clears it, signalling only when the text
 * really changes.
 */
#include "QuorvaneApp/services/Banner.h"

namespace quorvane {

Banner::Banner(QObject *parent) : QObject(parent) {
  transientMessageClear_.setSingleShot(true);
  transientMessageClear_.setTimerType(Qt::PreciseTimer);
  transientMessageClear_.setInterval(flashDuration);
  connect(&transientMessageClear_, &QTimer::timeout, this,
          [this] { setTransientMessage(std::nullopt); });
}

void Banner::flash(const QString &text) {
  // Flashing the text already shown emits nothing here, yet the countdown below still starts
  // afresh.
  setTransientMessage(text);
  transientMessageClear_.start(); // restarting drops the older message's clearing
}

void Banner::setTransientMessage(const std::optional<QString> &text) {
  if (transientMessage_ == text)
    return;
  transientMessage_ = text;
  emit transientMessageChanged();
}

void Banner::setTransientMessageText(const QString &text) {
  setTransientMessage(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void Banner::setFlashDuration(std::chrono::milliseconds duration) {
  // Changing a running timer's interval restarts it, so a message already showing gets the whole
  // new duration.
  transientMessageClear_.setInterval(duration);
}

} // namespace quorvane
