#include "QuorvaneApp/app/SingleInstance.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

namespace quorvane {

namespace {

// A settings write cut short by a kill can leave the settings file's lock behind with nothing in
// it yet: Qt cannot tell whose it is and waits until it is 30 s old before taking it over, and
// every write of a setting (the window's layout at start among them) holds the window that long,
// a quit included. Only the running copy writes the settings, so once this one is it, such a
// lock (or one whose process has gone) is left over.
void removeLeftoverSettingsLock() {
  const QString path = QSettings().fileName() + QStringLiteral(".lock");
  if (!QFileInfo::exists(path))
    return;
  QLockFile lock(path);
  qint64 pid = 0;
  QString host;
  QString application;
  if (lock.getLockInfo(&pid, &host, &application) && pid == ::getpid())
    return; // this process's own, being written
  if (!lock.tryLock(0))
    lock.removeStaleLockFile();
}

} // namespace

QString SingleInstance::defaultServerName() {
  const QByteArray place =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toUtf8();
  const QByteArray digest =
      QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(16);
  return BrandConfig::bundleIdentifier + QLatin1Char('-') + QString::number(::getuid()) +
         QLatin1Char('-') + QString::fromLatin1(digest);
}

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  // Only this user may ask us to come forward.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        const QByteArray message = socket->readAll();
        if (message.startsWith(activateMessage.trimmed()))
          emit activationRequested();
        socket->disconnectFromServer();
      });
    }
  });
}

bool SingleInstance::handOverTo(const QString &serverName) {
  if (serverName.isEmpty())
    return false;
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(int(connectTimeout.count())))
    return false;
  socket.write(activateMessage);
  socket.waitForBytesWritten(int(connectTimeout.count()));
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::claim() {
  if (server_.isListening())
    return true;
  if (handOverTo(serverName_))
    return false;
  // Nobody answered: a socket file left by a crashed run is stale.
  QLocalServer::removeServer(serverName_);
  if (server_.listen(serverName_)) {
    removeLeftoverSettingsLock();
    return true;
  }
  // Someone may have started in between; hand over to them when they answer.
  return !handOverTo(serverName_);
}

} // namespace quorvane
