#pragma once

#include "AIKit/AIProvider.h"
#include "AIKit/CatalogResult.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/WriteQueue.h"
#include "QuorvaneCore/SettingsData.h"

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvane {

// Sends the recognised text of library items to an AI provider and files the answers (title,
// summary, category, up to five tags) without overwriting what the user set; keeps the monthly
// limit and asks before sending when the settings say so. Only text is ever sent. Main thread.
//
// The service hub holds one and mirrors its running flag and last error through onRunningChanged
// and onLastErrorChanged.
class AICataloguing : public QObject {
  Q_OBJECT
public:
  struct Confirmation {
    bool send = false;
    bool dontAskAgain = false;
  };
  // Asks whether to send `count` items' text to the named provider.
  using Confirmer = std::function<QFuture<Confirmation>(int count, const QString &providerName)>;
  // The stored API key, none when there is none.
  using KeyReader = std::function<QFuture<std::optional<QString>>()>;
  // The Messages API provider for a key and a model.
  using ProviderFactory =
      std::function<std::shared_ptr<AIProvider>(const QString &apiKey, const QString &model)>;

  // A provider's answer is outside text: it is cleaned (TextUnits::cleanLine) and held to these
  // lengths, in characters, before anything is stored.
  static constexpr int titleLimit = 80;
  static constexpr int summaryLimit = 500;
  static constexpr int tagLengthLimit = 40;
  static constexpr int tagLimit = 5;
  static constexpr std::int64_t jobAttempts = 3;
  static inline const QString offlineProviderSetting = QStringLiteral("mock");

  // Every injectable part has a production default: no confirmer declines (the app gives its
  // dialog), the key from the secret service, the Messages API provider on a network session this
  // object owns, the clock.
  struct Options {
    Confirmer confirmer;
    KeyReader keyReader;
    ProviderFactory providerFactory;
    std::function<QDateTime()> now;
  };

  explicit AICataloguing(PersistenceStack &stack, QObject *parent = nullptr);
  AICataloguing(PersistenceStack &stack, Options options, QObject *parent = nullptr);
  ~AICataloguing() override;

  bool aiRunning() const { return running_; }
  std::optional<QString> lastAIError() const { return lastError_; }
  void setLastAIError(const std::optional<QString> &text);

  std::function<void(bool)> onRunningChanged;
  std::function<void(const std::optional<QString> &)> onLastErrorChanged;
  // An item's result was applied (its search entry is due).
  std::function<void(const QUuid &)> onApplied;
  // An item whose request failed, with the message.
  std::function<void(const QUuid &, const QString &)> onItemFailed;

  // The "ai" section of a fresh load of the settings.
  SettingsData::AI aiSettings() const;
  // Enabled and a key is stored; the provider setting is not looked at.
  QFuture<bool> aiIsConfigured() const;
  // The provider the settings choose, none when AI is off or the key is missing.
  QFuture<std::shared_ptr<AIProvider>> buildProvider();

  // One run over the items, in order. Interactive runs ask first when the settings say so;
  // automatic runs never ask. A run started while another is in progress returns at once.
  // The future finishes when the run is over; it never fails.
  QFuture<void> enhanceWithAI(const QList<QUuid> &itemIDs, bool interactive);

  // Load, change, save; announces configurationChanged once saved. Returns the reason when the
  // save failed (logged; nothing changed and nothing is announced), none when it was saved.
  std::optional<QString> saveSettings(const std::function<void(SettingsData &)> &change);
  // The same, throwing the store's error (for the user's writes, which try a busy store again).
  void storeSettings(const std::function<void(SettingsData &)> &change);
  // The stored key was saved or removed (the Settings window's AI tab calls this).
  void noteKeyChanged() { emit configurationChanged(); }

  // The result as it may be stored: every field cleaned and cut to its limit, empty and
  // repeated tags dropped, at most tagLimit tags.
  static CatalogResult bounded(const CatalogResult &result);

  // Items left "running" by a run that never ended (the app quit or was killed during a call)
  // go back to what they were: done when a result was applied to them before, else skipped.
  // Returns how many changed.
  std::int64_t resetInterrupted();

  // Files one result on the item (used by runs; public for the hub's tests).
  void apply(const CatalogResult &result, const QUuid &itemID, const QString &providerID);
  // A run's writes (an item's state, its result, the month's count) wait for a store another
  // program holds without holding up the window, as long as that takes, in order; a run goes on
  // meanwhile. Failures are logged. Public for the tests: whether any waits, and its timing.
  WriteQueue &writes() { return writes_; }

  // ---- texts and keys ----
  static QString monthKey(const QDate &date); // Gregorian "yyyy-MM"
  static QString limitMessage(std::int64_t monthlyLimit);
  static QString confirmationMessage(int count, const QString &providerName);
  static QString confirmationInformativeText(const QString &providerName);

signals:
  // Whether AI is set up may have changed: ask aiIsConfigured() again.
  void configurationChanged();

private:
  struct Run;
  void setRunning(bool running);
  QDateTime now() const;
  void continueRun(const std::shared_ptr<Run> &run);
  void sendNext(const std::shared_ptr<Run> &run);
  void finishRun(const std::shared_ptr<Run> &run, bool saveUsage);
  bool eligible(const QUuid &id, const SettingsData::AI &ai) const;
  // Writes through writes_; a failure is logged with `failedLog`, `stored` follows a success.
  void write(WriteQueue::Write change, const char *failedLog, std::function<void()> stored = {});
  void setAiStatus(const QUuid &id, ProcessingStatus status, const char *failedLog);
  // The result's changes, inside the caller's transaction; false when the item is gone.
  bool store(const CatalogResult &result, const QUuid &itemID, const QString &providerID);
  // Load, change, save, in one transaction; announces configurationChanged.
  void keepSettings(const std::function<void(SettingsData &)> &change);

  PersistenceStack &stack_;
  Options options_;
  WriteQueue writes_;
  std::unique_ptr<QNetworkAccessManager> session_;
  bool busy_ = false;    // a run holds the slot, from its first step to its last
  bool running_ = false; // observable: from just before the confirmation to the end
  std::optional<QString> lastError_;
};

} // namespace quorvane
