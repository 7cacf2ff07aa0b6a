#include "DesktopShare.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A read-only descriptor for a portal call; the portal keeps its own duplicate.
std::optional<QDBusUnixFileDescriptor> readOnlyDescriptor(const QUrl &file) {
  const QByteArray path = QFile::encodeName(file.toLocalFile());
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  QDBusUnixFileDescriptor descriptor(fd); // duplicates fd
  ::close(fd);
  return descriptor;
}

bool callSucceeded(const QDBusMessage &reply) {
  return reply.type() == QDBusMessage::ReplyMessage;
}

// Receives the Response signal of one portal request.
class PortalResponse : public QObject {
  Q_OBJECT
public:
  std::optional<uint> code;
public slots:
  void respond(uint response, const QVariantMap &) {
    code = response;
    emit answered();
  }
signals:
  void answered();
};

} // namespace

SystemDesktopShare::SystemDesktopShare(Timeouts timeouts) : timeouts_(timeouts) {}

std::optional<bool> SystemDesktopShare::portalComposeEmail(const QList<QUrl> &files) const {
  QList<QDBusUnixFileDescriptor> descriptors;
  for (const QUrl &file : files) {
    if (auto fd = readOnlyDescriptor(file))
      descriptors.append(*fd);
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (descriptors.isEmpty() || !bus.isConnected())
    return std::nullopt;

  // The request's object path follows from our bus name and a token of our choice, so its
  // answer is listened for before the call can produce it.
  const QString token = QStringLiteral("quorvane%1")
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  QString sender = bus.baseService();
  sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0)
      .replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString requestPath =
      QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  PortalResponse response;
  const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
  bus.connect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"), &response,
              SLOT(respond(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                     QStringLiteral("org.freedesktop.portal.Email"),
                                                     QStringLiteral("ComposeEmail"));
  QVariantMap options;
  options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(descriptors));
  options.insert(QStringLiteral("handle_token"), token);
  call << QString() << options;
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeouts_.call);
  std::optional<bool> result;
  if (callSucceeded(reply)) {
    // 0: a composer took the files; 1: the user cancelled; 2: it failed (no mail program).
    if (!response.code) {
      QEventLoop loop;
      QTimer::singleShot(timeouts_.answer, &loop, &QEventLoop::quit);
      QObject::connect(&response, &PortalResponse::answered, &loop, &QEventLoop::quit);
      loop.exec();
    }
    result = response.code && *response.code == 0;
  }
  bus.disconnect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"),
                 &response, SLOT(respond(uint, QVariantMap)));
  return result;
}

bool SystemDesktopShare::copyToClipboard(const QList<QUrl> &files,
                                         const std::optional<QImage> &image) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!clipboard)
    return false;
  auto *data = new QMimeData;
  data->setUrls(files);
  QByteArray gnome("copy");
  for (const QUrl &url : files)
    gnome += '\n' + url.toEncoded();
  data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
  if (image && !image->isNull())
    data->setImageData(*image);
  clipboard->setMimeData(data);
  return true;
}

bool SystemDesktopShare::composeEmail(const QList<QUrl> &files) {
  if (const std::optional<bool> answered = portalComposeEmail(files))
    return *answered;
  // No portal: xdg-email with one --attach per file, as an argument list.
  const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (xdgEmail.isEmpty())
    return false;
  QStringList args;
  for (const QUrl &file : files)
    args << QStringLiteral("--attach") << file.toLocalFile();
  auto process = std::make_unique<QProcess>();
  process->setProgram(xdgEmail);
  process->setArguments(args);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted(timeouts_.call))
    return false;
  if (process->waitForFinished(timeouts_.answer))
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
  // Still running: it is the mail program itself (xdg-email runs some in the foreground), so
  // it has the files. It lives on with the application's main thread and ends on its own.
  QProcess *running = process.release();
  QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
  running->moveToThread(QCoreApplication::instance()->thread());
  return true;
}

bool SystemDesktopShare::openWith(const QUrl &file) {
  if (auto fd = readOnlyDescriptor(file)) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.OpenURI"),
        QStringLiteral("OpenFile"));
    QVariantMap options;
    options.insert(QStringLiteral("ask"), true);
    call << QString() << QVariant::fromValue(*fd) << options;
    if (callSucceeded(QDBusConnection::sessionBus().call(call, QDBus::Block, timeouts_.call)))
      return true;
  }
  return QDesktopServices::openUrl(file);
}

bool SystemDesktopShare::showInFileManager(const QList<QUrl> &files) {
  if (files.isEmpty())
    return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  QStringList uris;
  for (const QUrl &url : files)
    uris.append(QString::fromUtf8(url.toEncoded()));
  call << uris << QString();
  if (callSucceeded(QDBusConnection::sessionBus().call(call, QDBus::Block, timeouts_.call)))
    return true;
  // No file manager service: open the folder of the first file.
  return QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).absolutePath()));
}

} // namespace quorvane

#include "DesktopShare.moc"
