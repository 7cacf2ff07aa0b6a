/*
 * Asks the desktop's screen-cast portal for a share and remembers the consent it gives. The
 * restore token goes round in a circle: open() offers the token kept for the source, then stores
 * the one the grant brings back, or clears it when the portal reports a denial. Tokens pass
 * through a replaceable pair of read and write functions, which by default share a hash in memory.
 * still() builds on open() with a session of its own, reads one picture on a pool thread and holds
 * the session until that is done.
 */
#include "CaptureKit/ScreenCastSession.h"

#include "Platform/PipeWireStream.h"
#include "QuorvaneCore/HandOver.h"

#include <QCoreApplication>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

// How long the one picture of a still may take to arrive once the stream runs.
constexpr int kStillTimeoutMs = 5000;

// Both default lambdas hold the same hash through a shared_ptr, so a token written by one is found
// by the other, and the hash goes away once setStore() replaces them. Returned by reference
// because setStore() assigns to it.
ScreenCastConsent::Store &store() {
  static ScreenCastConsent::Store current = [] {
    auto kept = std::make_shared<QHash<quint32, QString>>();
    return ScreenCastConsent::Store{
        [kept](ScreenCastConsent::Source s) { return kept->value(quint32(s)); },
        [kept](ScreenCastConsent::Source s, const QString &token) {
          kept->insert(quint32(s), token);
        }};
  }();
  return current;
}

template <typename T> QFuture<T> failedWith(const RecorderError &error) {
  return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(error));
}

} // namespace

void ScreenCastConsent::setStore(Store newStore) {
  store() = std::move(newStore);
}

QString ScreenCastConsent::token(Source source) {
  return store().read ? store().read(source) : QString();
}

void ScreenCastConsent::keep(Source source, const QString &token) {
  if (store().write)
    store().write(source, token);
}

// An empty token counts as no consent, whether nothing was ever kept or forget() wrote an empty
// one over it.
bool ScreenCastConsent::given(Source source) {
  return !token(source).isEmpty();
}

void ScreenCastConsent::forget() {
  keep(Source::monitor, {});
  keep(Source::window, {});
}

ScreenCastSession::ScreenCastSession() : portal_(std::make_unique<ScreenCastPortal>()) {}

ScreenCastSession::~ScreenCastSession() = default;

RecorderError ScreenCastSession::errorFor(const ScreenCastPortal::Failure &failure) {
  switch (failure.kind()) {
  case ScreenCastPortal::Failure::Kind::cancelled:
    return RecorderError(RecorderError::Kind::consentCancelled);
  case ScreenCastPortal::Failure::Kind::denied:
    return RecorderError(RecorderError::Kind::consentDenied);
  case ScreenCastPortal::Failure::Kind::failed:
    // Leaves the switch for the return below, the one result that carries the portal's own detail.
    break;
  }
  return RecorderError(RecorderError::Kind::portalFailed, failure.detail());
}

QFuture<ScreenCastSession::Grant> ScreenCastSession::open(Source source) {
  return portal_->open(source, ScreenCastConsent::token(source))
      .then(portal_.get(), [source](QFuture<Grant> opened) {
        try {
          // result() rethrows a failure stored in the future, which is how it reaches the catch
          // below.
          Grant grant = opened.result();
          // A desktop that gives no token keeps nothing: it asks every time.
          ScreenCastConsent::keep(source, grant.restoreToken);
          return grant;
        } catch (const ScreenCastPortal::Failure &failure) {
          // Only a denial drops the kept token; after a cancelled or failed request the next
          // open() still offers it.
          if (failure.kind() == ScreenCastPortal::Failure::Kind::denied)
            ScreenCastConsent::keep(source, {}); // withdrawn
          throw errorFor(failure);
        }
      });
}

QFuture<QImage> ScreenCastSession::still() {
  auto session = std::make_shared<ScreenCastSession>();
  // Not the session's own object: the last continuation releases the session.
  QObject *context = QCoreApplication::instance();
  // The first continuation returns a future itself, so unwrap() flattens the nesting into the one
  // QFuture<QImage> the caller gets.
  return session->open(Source::monitor)
      .then(context,
            [session, context](const Grant &grant) {
              const int fd = grant.pipeWire.fileDescriptor();
              const quint32 node = grant.streams.first().nodeId;
              // The grant's descriptor lives in the capture: the read owns a copy.
              auto read = QtConcurrent::run([grant, fd, node] {
                QString error;
                std::optional<QImage> image =
                    PipeWireStream::grabOne(fd, node, kStillTimeoutMs, &error);
                // Thrown on the pool thread, the error is stored in the future of the read and
                // comes out where its result is taken.
                if (!image)
                  throw RecorderError(RecorderError::Kind::captureFailed, error);
                return *image;
              });
              // The session stays open until the picture is read.
              return handedOver(context, read).then(context, [session](const QImage &image) {
                return image;
              });
            })
      .unwrap();
}

} // namespace quorvane
