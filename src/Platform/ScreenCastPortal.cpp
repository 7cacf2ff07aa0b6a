/*
 * Walks the desktop portal's screen-cast dialogue and delivers the streams and a PipeWire
 * descriptor through a future. open() checks the portal and sends CreateSession; each request()
 * listens for its answer, and onResponse() uses step_ to move on to SelectSources, then Start,
 * then OpenPipeWireRemote. The promise in pending_ is taken out by whoever ends it, so it finishes
 * once, with a grant or through fail(). The answers are D-Bus signals and asynchronous replies, so
 * the object's thread needs a running event loop. A granted session stays open until close().
 */
#include "Platform/ScreenCastPortal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPromise>

#include <atomic>

namespace quorvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr quint32 kCursorEmbedded = 2;
constexpr quint32 kPersistUntilRevoked = 2;
// Older portals are not sent the persistence options in selectSources().
constexpr quint32 kFirstPersistentVersion = 4;

// Request and session tokens are unique in the process, not per portal object: the desktop
// keeps a request's path until it answers, and an answer to an abandoned request must never
// reach a later one that was given the same path.
QString nextToken() {
  static std::atomic<quint64> counter{0};
  // Counts up before use, so the first open() in a process names its session quorvane1 and its
  // first request quorvane2.
  return QStringLiteral("quorvane%1").arg(++counter);
}

QString tr(const char *text) {
  return QCoreApplication::translate("ScreenCastPortal", text);
}

// The portal's properties, read without waiting longer than the portal may take to start.
std::optional<quint32> portalProperty(const QString &name, QString *error) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kInterface << name;
  // Blocks the calling thread until the portal answers or the timeout passes.
  const QDBusMessage reply =
      QDBusConnection::sessionBus().call(get, QDBus::Block, ScreenCastPortal::noReplyTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    if (error)
      *error = reply.errorMessage();
    return std::nullopt;
  }
  // Properties.Get wraps its value in a variant, which has to be unwrapped before the number can
  // be read. A value that is no number comes out as 0.
  return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}

// Reads an array of structures, each a node id and a property map. Qt leaves such nested types
// undecoded as a QDBusArgument; a missing or different value gives an empty list, which
// onResponse() treats as nothing shared.
QList<ScreenCastPortal::Stream> streamsOf(const QVariant &value) {
  QList<ScreenCastPortal::Stream> streams;
  if (!value.canConvert<QDBusArgument>())
    return streams;
  // The const matters: on a non-const QDBusArgument, beginStructure() picks the overload for
  // writing.
  const QDBusArgument array = value.value<QDBusArgument>();
  array.beginArray();
  while (!array.atEnd()) {
    ScreenCastPortal::Stream stream;
    QVariantMap properties;
    array.beginStructure();
    array >> stream.nodeId >> properties;
    array.endStructure();
    // Size and position both arrive as a structure of two integers. A property that is absent
    // leaves the stream's default in place.
    const auto pair = [&](const QString &key) -> std::optional<QPoint> {
      const QVariant v = properties.value(key);
      if (!v.canConvert<QDBusArgument>())
        return std::nullopt;
      const QDBusArgument s = v.value<QDBusArgument>();
      int a = 0, b = 0;
      s.beginStructure();
      s >> a >> b;
      s.endStructure();
      return QPoint(a, b);
    };
    if (const auto size = pair(QStringLiteral("size")))
      stream.size = QSize(size->x(), size->y());
    if (const auto position = pair(QStringLiteral("position")))
      stream.position = *position;
    stream.sourceType = properties.value(QStringLiteral("source_type")).toUInt();
    streams.append(stream);
  }
  array.endArray();
  return streams;
}

} // namespace

struct ScreenCastPortal::Pending {
  QPromise<Grant> promise;
};

bool ScreenCastPortal::isAvailable(QString *reason) {
  if (!QDBusConnection::sessionBus().isConnected()) {
    if (reason)
      *reason = tr("there is no D-Bus session bus to reach the desktop portal on");
    return false;
  }
  QString error;
  // Reading the version is the test: it succeeds if something answers for the interface, and D-Bus
  // may start the portal to do so. The number itself is not judged here.
  if (!portalProperty(QStringLiteral("version"), &error)) {
    if (reason)
      *reason = tr("the desktop offers no screen-cast portal (%1)").arg(error);
    return false;
  }
  return true;
}

ScreenCastPortal::ScreenCastPortal(QObject *parent) : QObject(parent) {}

// Replies still on their way cannot reach the object afterwards, as the watchers are its children.
// Whoever holds the future gets a cancelled Failure rather than a future that ends without a
// reason.
ScreenCastPortal::~ScreenCastPortal() {
  stopListening();
  close();
  if (pending_) {
    pending_->promise.setException(std::make_exception_ptr(
        Failure(Failure::Kind::cancelled, tr("the screen cast was abandoned"))));
    pending_->promise.finish();
  }
}

QFuture<ScreenCastPortal::Grant> ScreenCastPortal::open(Source source,
                                                        const QString &restoreToken) {
  // pending_ covers the whole dialogue, including the wait for the descriptor, when step_ is
  // already none again. The session handle covers the time after the grant, until close().
  if (pending_ || step_ != Step::none || !sessionHandle_.isEmpty())
    return QtFuture::makeExceptionalFuture<Grant>(std::make_exception_ptr(
        Failure(Failure::Kind::failed, QStringLiteral("a screen-cast session is already open"))));
  pending_ = std::make_shared<Pending>();
  pending_->promise.start();
  // Taken before anything can fail, because fail() empties pending_. The early returns below hand
  // out this future already finished with its exception.
  QFuture<Grant> future = pending_->promise.future();
  source_ = source;
  restoreToken_ = restoreToken;

  QString error;
  // This call comes first for another reason too: it can start a portal that is not running yet,
  // and until then the service name has no owner to look up below.
  const std::optional<quint32> version = portalProperty(QStringLiteral("version"), &error);
  if (!version) {
    fail(Failure::Kind::failed, tr("the desktop offers no screen-cast portal (%1)").arg(error));
    return future;
  }
  version_ = *version;
  // Answers are taken from the portal's own connection, named once here: listening by the
  // well-known name leaves Qt to look its owner up again at every request, and an answer that
  // comes before that lookup is dropped.
  const QDBusReply<QString> owner =
      QDBusConnection::sessionBus().interface()->serviceOwner(kService);
  if (!owner.isValid() || owner.value().isEmpty()) {
    fail(Failure::Kind::failed,
         tr("the desktop offers no screen-cast portal (%1)").arg(owner.error().message()));
    return future;
  }
  portalOwner_ = owner.value();
  // If the modes cannot be read, 0 leaves the cursor option out later on. For the source types
  // below, 0 ends in the failure that follows.
  cursorModes_ = portalProperty(QStringLiteral("AvailableCursorModes"), nullptr).value_or(0);
  const quint32 sources =
      portalProperty(QStringLiteral("AvailableSourceTypes"), nullptr).value_or(0);
  // The values of Source double as the portal's bits; selectSources() sends the same number as the
  // wanted type.
  if (!(sources & quint32(source))) {
    fail(Failure::Kind::failed, source == Source::window
                                    ? tr("this desktop cannot share single windows")
                                    : tr("this desktop cannot share its screens"));
    return future;
  }
  QVariantMap options;
  options.insert(QStringLiteral("session_handle_token"), nextToken());
  request(Step::createSession, QStringLiteral("CreateSession"), {}, options);
  return future;
}

// Sends one portal method and arranges for its answer to reach onResponse(). One request is
// tracked at a time, through step_ and requestPath_, so the next may start once the previous one
// is answered.
void ScreenCastPortal::request(Step step, const QString &method, const QList<QVariant> &arguments,
                               QVariantMap options) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString token = nextToken();
  options.insert(QStringLiteral("handle_token"), token);
  // The request's path is known before the call, so its answer cannot come before we listen.
  QString sender = bus.baseService().mid(1);
  // The portal builds the path from the caller's bus name and the token: ":1.42" becomes "1_42",
  // which with quorvane2 gives /org/freedesktop/portal/desktop/request/1_42/quorvane2.
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  // Has to come before requestPath_ is overwritten, as the old path is needed to disconnect.
  stopListening();
  requestPath_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  bus.connect(portalOwner_, requestPath_, kRequest, QStringLiteral("Response"), this,
              SLOT(onResponse(uint, QVariantMap)));
  step_ = step;

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  // The portal's methods take the options map as their last argument, after those particular to
  // the method.
  QList<QVariant> all = arguments;
  all.append(options);
  call.setArguments(all);
  // The call itself answers at once; the user's answer comes later, as the request's Response.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, noReplyTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    // A call that fails creates no request, so no Response would follow and the dialogue has to
    // end here.
    if (reply.isError()) {
      failFromDBus(reply.error().name(), reply.error().message());
      return;
    }
    const QString handle = reply.value().path();
    if (handle != requestPath_ && !handle.isEmpty()) {
      // An old portal picks its own path: listen there instead.
      QDBusConnection bus = QDBusConnection::sessionBus();
      bus.disconnect(portalOwner_, requestPath_, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
      requestPath_ = handle;
      bus.connect(portalOwner_, requestPath_, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    }
  });
}

void ScreenCastPortal::onResponse(uint response, const QVariantMap &results) {
  // Clearing the step and the listener first means a repeated answer finds nothing to do, and the
  // next request() below can set its own.
  const Step step = std::exchange(step_, Step::none);
  stopListening();
  if (step == Step::none || !pending_)
    return;
  // The portal answers 0 for success and 1 when the user cancelled; other codes mean it ended some
  // other way and are reported as denied.
  if (response == 1) {
    fail(Failure::Kind::cancelled, tr("the screen-sharing dialog was cancelled"));
    return;
  }
  if (response != 0) {
    fail(Failure::Kind::denied, tr("the desktop did not allow sharing the screen"));
    return;
  }
  switch (step) {
  case Step::createSession:
    // Stored before the next step, so that fail() can close the session whatever goes wrong later.
    sessionHandle_ = results.value(QStringLiteral("session_handle")).toString();
    if (sessionHandle_.isEmpty()) {
      fail(Failure::Kind::failed, tr("the desktop portal made no session"));
      return;
    }
    selectSources();
    return;
  case Step::selectSources:
    startCast();
    return;
  case Step::start: {
    const QList<Stream> streams = streamsOf(results.value(QStringLiteral("streams")));
    if (streams.isEmpty()) {
      fail(Failure::Kind::failed, tr("the desktop shared no screen"));
      return;
    }
    // The restore token is empty if the portal gave none.
    openPipeWire(streams, results.value(QStringLiteral("restore_token")).toString());
    return;
  }
  case Step::none:
    return;
  }
}

void ScreenCastPortal::selectSources() {
  QVariantMap options;
  options.insert(QStringLiteral("types"), quint32(source_));
  options.insert(QStringLiteral("multiple"), false);
  // A mode the portal does not list would make the call fail, so without embedded cursors the
  // choice is left to its default.
  if (cursorModes_ & kCursorEmbedded)
    options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
  if (version_ >= kFirstPersistentVersion) {
    options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
    // A token from an earlier grant lets the portal restore that choice; without one the user is
    // asked as usual.
    if (!restoreToken_.isEmpty())
      options.insert(QStringLiteral("restore_token"), restoreToken_);
  }
  request(Step::selectSources, QStringLiteral("SelectSources"),
          {QVariant::fromValue(QDBusObjectPath(sessionHandle_))}, options);
}

void ScreenCastPortal::startCast() {
  // The arguments are the session and the parent window's identifier; request() adds its handle
  // token to the empty options.
  request(Step::start, QStringLiteral("Start"),
          {QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QString()}, {});
}

// Unlike the earlier steps this method has no request object: the descriptor comes in the reply
// itself, so step_ stays none and nothing is listened for.
void ScreenCastPortal::openPipeWire(const QList<Stream> &streams, const QString &token) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QStringLiteral("OpenPipeWireRemote"));
  call.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QVariantMap()});
  auto *watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(call, noReplyTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, streams, token](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
            if (reply.isError()) {
              failFromDBus(reply.error().name(), reply.error().message());
              return;
            }
            if (!pending_)
              return;
            Grant grant{streams, token, reply.value()};
            // Emptied before the promise finishes, because a continuation may run inside finish()
            // and call back into this object. The local pointer keeps the promise alive meanwhile.
            std::shared_ptr<Pending> pending = std::exchange(pending_, nullptr);
            pending->promise.addResult(grant);
            pending->promise.finish();
          });
}

// Ends the dialogue for a call that failed on the bus. The two access errors become denied, so a
// caller can tell a refusal from a fault; an error without a message is reported by its name.
void ScreenCastPortal::failFromDBus(const QString &name, const QString &message) {
  step_ = Step::none;
  stopListening();
  if (name == QLatin1String("org.freedesktop.portal.Error.NotAllowed") ||
      name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
    fail(Failure::Kind::denied,
         tr("the desktop did not allow sharing the screen (%1)").arg(message));
  else
    fail(Failure::Kind::failed,
         tr("the desktop portal failed (%1)").arg(message.isEmpty() ? name : message));
}

void ScreenCastPortal::fail(Failure::Kind kind, const QString &detail) {
  // Closing first clears the session handle, and with pending_ emptied as well, a continuation of
  // the failed future finds the object ready for another open().
  close();
  if (std::shared_ptr<Pending> pending = std::exchange(pending_, nullptr)) {
    pending->promise.setException(std::make_exception_ptr(Failure(kind, detail)));
    pending->promise.finish();
  }
}

void ScreenCastPortal::stopListening() {
  // An empty path means that no listener is connected. Otherwise owner and path must be the ones
  // given to connect(), or the disconnect would match nothing.
  if (requestPath_.isEmpty())
    return;
  QDBusConnection::sessionBus().disconnect(portalOwner_, requestPath_, kRequest,
                                           QStringLiteral("Response"), this,
                                           SLOT(onResponse(uint, QVariantMap)));
  requestPath_.clear();
}

void ScreenCastPortal::close() {
  if (sessionHandle_.isEmpty())
    return;
  // The handle is emptied as the message is built, so a second close() sends nothing. The reply is
  // not waited for, which keeps the destructor from blocking on the portal.
  const QDBusMessage call = QDBusMessage::createMethodCall(
      kService, std::exchange(sessionHandle_, {}), kSession, QStringLiteral("Close"));
  QDBusConnection::sessionBus().asyncCall(call, noReplyTimeoutMs);
}

} // namespace quorvane
