#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>

#include <optional>

namespace quorvane {

class AICataloguing;
class Banner;

// What AI cataloguing is doing as the views show it: whether a run is under way, the last
// failure (told in the banner too: runs start on their own after text recognition) and each
// item's last failure until a request for it succeeds. Main thread only.
class AIActivity : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool aiRunning READ aiRunning NOTIFY aiRunningChanged)
  Q_PROPERTY(
      QString lastAIError READ lastAIErrorText WRITE setLastAIErrorText NOTIFY lastAIErrorChanged)

public:
  // Follows the cataloguing's callbacks; `applied` is told the ids whose result was stored.
  AIActivity(AICataloguing &ai, Banner &banner, std::function<void(const QUuid &)> applied,
             QObject *parent = nullptr);

  bool aiRunning() const { return aiRunning_; }
  std::optional<QString> lastAIError() const { return lastAIError_; }
  // The message of the item's last failed AI request, until one succeeds.
  std::optional<QString> aiErrorFor(const QUuid &id) const;
  void setLastAIError(const std::optional<QString> &text);
  QString lastAIErrorText() const { return lastAIError_.value_or(QString()); }
  void setLastAIErrorText(const QString &text);

signals:
  void aiRunningChanged();
  void lastAIErrorChanged();

private:
  void setAiRunning(bool running);

  AICataloguing &ai_;
  Banner &banner_;
  bool aiRunning_ = false;
  std::optional<QString> lastAIError_;
  QHash<QUuid, QString> aiItemErrors_;
};

} // namespace quorvane
