#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace quorvane {

// The user's AI provider API key, kept as one secret of the desktop's secret service
// (Secret Service over D-Bus, through QtKeychain) under service "com.quorvane.app".
// There is deliberately no plain-text fallback: without a secret service, saving fails.
//
// Jobs finish through the event loop of the thread that starts them (the main thread).
namespace KeychainStore {

inline const QString anthropicAccount = QStringLiteral("anthropic-api-key");
// The application's bundle identifier; the store's one service name.
inline const QString service = QStringLiteral("com.quorvane.app");

struct Outcome {
  bool ok = false;
  QString message; // why it failed, for the user; empty on success

  explicit operator bool() const { return ok; }
};

// The key as it is stored and sent: surrounding whitespace trimmed. nullopt when it holds
// control or non-ASCII characters, which no API key has and which must not reach a header.
std::optional<QString> normalizedKey(const QString &key);

// The stored text; nullopt when there is none, the store fails, or it is not valid UTF-8.
QFuture<std::optional<QString>> get(const QString &account);

// The reason a keyring call failed, for the user.
QString failureReason(bool noBackend, const QString &detail);

// Stores the key (normalised), replacing a stored one in place so that a failed write leaves
// the old key. An absent or empty value removes the key; a missing key is no failure.
QFuture<Outcome> set(const std::optional<QString> &value, const QString &account);

} // namespace KeychainStore

} // namespace quorvane
