#pragma once

#include <QDBusUnixFileDescriptor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace quorvane {

// A client of the desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast), the
// way a Wayland desktop lets an application read the screen: the desktop asks the user which
// monitor or window to share, and the answer is a PipeWire stream. A restore token kept from an
// earlier grant lets the desktop skip the question. One session per object; main thread only.
class ScreenCastPortal : public QObject {
  Q_OBJECT

public:
  enum class Source : quint32 { monitor = 1, window = 2 };

  struct Stream {
    quint32 nodeId = 0;
    QSize size;      // pixels, when the desktop says
    QPoint position; // of a monitor in the desktop, when the desktop says
    quint32 sourceType = 0;
  };

  struct Grant {
    QList<Stream> streams;
    QString restoreToken;             // for the next open; empty when the desktop gave none
    QDBusUnixFileDescriptor pipeWire; // the connection that reads the streams
  };

  // Why no grant came.
  class Failure : public std::runtime_error {
  public:
    enum class Kind {
      cancelled, // the user closed the desktop's dialog
      denied,    // the user or the desktop's policy refused
      failed,    // the portal is missing or answered with an error
    };
    Failure(Kind kind, QString detail)
        : std::runtime_error(detail.toStdString()), kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    const QString &detail() const { return detail_; }

  private:
    Kind kind_;
    QString detail_;
  };

  static constexpr int noReplyTimeoutMs = 5000;

  // Whether the session bus offers the ScreenCast portal; *reason says why not.
  static bool isAvailable(QString *reason = nullptr);

  explicit ScreenCastPortal(QObject *parent = nullptr);
  // Closes the session, which ends its streams.
  ~ScreenCastPortal() override;

  // Asks for one source of the kind, cursor drawn into the frames, persistent until revoked.
  // Fails with Failure. Once per object.
  QFuture<Grant> open(Source source, const QString &restoreToken);
  // Ends the session and its streams; nothing when none is open.
  void close();

private slots:
  void onResponse(uint response, const QVariantMap &results);

private:
  enum class Step { none, createSession, selectSources, start };
  void request(Step step, const QString &method, const QList<QVariant> &arguments,
               QVariantMap options);
  void selectSources();
  void startCast();
  void openPipeWire(const QList<Stream> &streams, const QString &token);
  void fail(Failure::Kind kind, const QString &detail);
  void failFromDBus(const QString &name, const QString &message);
  void stopListening();

  struct Pending;
  std::shared_ptr<Pending> pending_;
  Step step_ = Step::none;
  QString portalOwner_; // the portal's unique name on the bus
  QString requestPath_;
  QString sessionHandle_;
  Source source_ = Source::monitor;
  QString restoreToken_;
  quint32 version_ = 0;
  quint32 cursorModes_ = 0;
};

} // namespace quorvane
