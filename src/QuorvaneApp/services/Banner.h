#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quorvane {

// The message banner: one short sentence at a time, which clears itself after flashDuration
// unless a newer one came first (that one gets its own full duration). Main thread only.
class Banner : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString transientMessage READ transientMessageText WRITE setTransientMessageText NOTIFY
                 transientMessageChanged)

public:
  static constexpr std::chrono::milliseconds flashDuration{3500};

  explicit Banner(QObject *parent = nullptr);

  Q_INVOKABLE void flash(const QString &text);
  std::optional<QString> transientMessage() const { return transientMessage_; }
  void setTransientMessage(const std::optional<QString> &text); // starts no clearing
  QString transientMessageText() const { return transientMessage_.value_or(QString()); }
  void setTransientMessageText(const QString &text);
  void setFlashDuration(std::chrono::milliseconds duration); // tests shorten it

signals:
  void transientMessageChanged();

private:
  std::optional<QString> transientMessage_;
  QTimer transientMessageClear_;
};

} // namespace quorvane
