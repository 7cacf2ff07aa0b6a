#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

namespace quorvane {

// Keeps one running copy per user: the first launch listens on a local socket; a later launch
// finds it, asks it to come forward and then exits instead of opening the same store twice.
class SingleInstance : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds connectTimeout{1000};
  static inline const QByteArray activateMessage = QByteArrayLiteral("activate\n");

  // The server name for this user and data folder (several test homes never meet).
  static QString defaultServerName();

  explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);

  // True when this process is now the running instance. False when another instance answered
  // and was asked to come forward; the caller should then exit.
  bool claim();

  bool isPrimary() const { return server_.isListening(); }
  // The full path of this instance's socket, for a start that looks elsewhere (another temp
  // folder); empty unless primary.
  QString address() const { return server_.fullServerName(); }
  // Asks the instance listening at serverName (a name or a full socket path) to come forward;
  // false when nobody answered.
  static bool handOverTo(const QString &serverName);
  QString serverName() const { return serverName_; }

signals:
  // Another launch asked this instance to show itself.
  void activationRequested();

private:
  QString serverName_;
  QLocalServer server_;
};

} // namespace quorvane
