#pragma once

#include "QuorvaneApp/settings/AIKeyModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "QuorvaneCore/SettingsData.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

// The AI tab: the five "ai" fields it shows, loaded once per tab, and the API key in the
// desktop's keyring (AIKeyModel). Each user action writes exactly its one field at once;
// loading writes nothing.
class AISettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loaded READ loaded NOTIFY valuesChanged)
  Q_PROPERTY(bool aiEnabled READ aiEnabled NOTIFY valuesChanged)
  Q_PROPERTY(QString model READ model NOTIFY valuesChanged)
  // The model field's text: what is stored, or what was typed there and not stored yet.
  Q_PROPERTY(QString modelDraft READ modelDraft WRITE setModelDraft NOTIFY modelDraftChanged)
  Q_PROPERTY(bool processAutomatically READ processAutomatically NOTIFY valuesChanged)
  Q_PROPERTY(bool confirmBeforeSending READ confirmBeforeSending NOTIFY valuesChanged)
  Q_PROPERTY(int monthlyLimit READ monthlyLimit NOTIFY valuesChanged)
  Q_PROPERTY(int minimumLimit READ minimumLimit CONSTANT)
  Q_PROPERTY(int maximumLimit READ maximumLimit CONSTANT)
  Q_PROPERTY(int limitStep READ limitStep CONSTANT)
  // The stepper's range: the usual one, widened to a stored limit outside it, so the stepper
  // shows the limit that is in force.
  Q_PROPERTY(int stepperMinimum READ stepperMinimum NOTIFY valuesChanged)
  Q_PROPERTY(int stepperMaximum READ stepperMaximum NOTIFY valuesChanged)
  Q_PROPERTY(QString limitText READ limitText NOTIFY valuesChanged)
  Q_PROPERTY(QString usageText READ usageText NOTIFY valuesChanged)
  Q_PROPERTY(QString enableNote READ enableNote CONSTANT)
  Q_PROPERTY(QString providerName READ providerName CONSTANT)
  Q_PROPERTY(quorvane::AIKeyModel *key READ key CONSTANT)

public:
  static constexpr int minimumLimitValue = 50;
  static constexpr int maximumLimitValue = 5000;
  static constexpr int limitStepValue = 50;

  explicit AISettingsModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  AIKeyModel *key() const { return key_; }

  bool loaded() const { return loaded_; }
  bool aiEnabled() const { return ai_.enabled; }
  QString model() const { return ai_.model; }
  bool processAutomatically() const { return ai_.processAutomatically; }
  bool confirmBeforeSending() const { return ai_.confirmBeforeCloudProcessing; }
  int monthlyLimit() const { return int(ai_.monthlyLimit); }
  int minimumLimit() const { return minimumLimitValue; }
  int maximumLimit() const { return maximumLimitValue; }
  int limitStep() const { return limitStepValue; }
  int stepperMinimum() const;
  int stepperMaximum() const;
  QString limitText() const;
  QString usageText() const;

  QString modelDraft() const { return modelDraft_; }
  void setModelDraft(const QString &draft);

  static QString enableNote();
  static QString providerName() { return QStringLiteral("Anthropic (Claude)"); }

  // Reads the "ai" section and whether a key is stored, the first time the tab is shown with a
  // service hub; later calls do nothing.
  Q_INVOKABLE void loadOnce();

  // ---- user actions: each saves its one field ----
  Q_INVOKABLE void setAiEnabled(bool enabled);
  // As typed, empty allowed. True when the store took it at once; refused, the field keeps the
  // text (a busy store answers later).
  Q_INVOKABLE bool submitModel(const QString &model);
  Q_INVOKABLE void setProcessAutomatically(bool on);
  Q_INVOKABLE void setConfirmBeforeSending(bool on);
  Q_INVOKABLE void setMonthlyLimit(int limit); // kept within the stepper's bounds

signals:
  void valuesChanged();
  void modelDraftChanged();

private:
  void rewire() {}
  // True when the store took the change at once. While another program holds the store the
  // change waits without holding up the window; refused, the values are the stored ones again.
  bool save(const std::function<void(SettingsData::AI &)> &change);

  AppWiring wiring_;
  SettingsData::AI ai_;
  bool loaded_ = false;
  QString modelDraft_;
  AIKeyModel *key_;
};

} // namespace quorvane
