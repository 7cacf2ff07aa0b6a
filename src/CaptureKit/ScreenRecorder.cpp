#include "CaptureKit/ScreenRecorder.h"

#include "CaptureKit/ScreenCastSession.h"
#include "CaptureKit/ScreenRecorderCaptureOutput.h"
#include "Platform/AudioSource.h"
#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace quorvane {

namespace {

using Kind = RecorderError::Kind;

template <typename T> QFuture<T> failed(const RecorderError &error) {
  return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(error));
}

// Renames without ever replacing an existing file; 0 or an errno value.
int renameNoReplace(const QString &from, const QString &to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // File systems without RENAME_NOREPLACE: link() refuses an existing name just the same.
  if (::link(src.constData(), dst.constData()) != 0)
    return errno;
  ::unlink(src.constData());
  return 0;
}

// A file name made from locale texts must not grow path separators or control characters.
QString sanitisedName(QString name) {
  for (QChar &c : name) {
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
      c = QLatin1Char('-');
  }
  return name;
}

QSize scaledSize(const QSizeF &points, double scale) {
  return QSize(ScreenRecorder::evenPixels(points.width() * scale),
               ScreenRecorder::evenPixels(points.height() * scale));
}

// Where the grab is a pixel or so larger than the movie (odd sizes made even), crop rather
// than resample.
QRect cropToOutput(QRect grab, const QSize &output) {
  if (grab.width() > output.width() && grab.width() - output.width() <= 1)
    grab.setWidth(output.width());
  if (grab.height() > output.height() && grab.height() - output.height() <= 1)
    grab.setHeight(output.height());
  return grab;
}

// System audio comes from the sound server's monitor of the output the user hears; without one
// the recording does not start, rather than start silent.
QString systemAudioSource() {
  QString error;
  const std::optional<QString> monitor = AudioSource::systemAudioMonitor(&error);
  if (!monitor)
    throw RecorderError(RecorderError::Kind::audioUnavailable, error);
  return *monitor;
}

// CPU time of one frame per million pixels, grab and colour conversion included, measured at
// 1920x1080 with a picture that changes every frame (bench_recorder --full-hd --matrix); slowest
// preset (smallest file) first.
struct PresetCost {
  const char *preset;
  double msPerMegapixel;
};
constexpr PresetCost kPresetCosts[] = {{"veryfast", 18}, {"superfast", 13}, {"ultrafast", 8}};
constexpr int kFullFrameRate = 60;
constexpr int kReducedFrameRate = 30;
// The share of the cores a recording may plan to take: the rest is for what is being recorded
// (and for the X server that copies the screen).
constexpr double kRecorderCpuShare = 0.6;

} // namespace

ScreenRecorder::ScreenRecorder() : context_(std::make_unique<QObject>()) {}

ScreenRecorder::~ScreenRecorder() {
  // The capture thread ends before the context goes, so no report can reach a dead engine.
  output_.reset();
  // A share still being asked for fails as its portal goes, and that failure reaches the
  // start's continuation at once: it must find no session left to free.
  std::unique_ptr<ScreenCastSession> portal = std::move(portal_);
  portal.reset();
}

ScreenRecorder::Backend ScreenRecorder::backend() {
  // A Wayland session's XWayland shows the X server only its own windows: the rest is black.
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
    return Backend::screenCastPortal;
  return Backend::x11;
}

bool ScreenRecorder::isAvailable(QString *reason) {
  if (backend() == Backend::x11)
    return X11Windows::isAvailable(reason);
  QString why;
  if (ScreenCastPortal::isAvailable(&why))
    return true;
  if (reason)
    *reason = QCoreApplication::translate(
                  "RecorderError",
                  "on Wayland the screen is read through the desktop's screen-cast portal "
                  "(xdg-desktop-portal with the desktop's backend), and %1; reading it through "
                  "XWayland would record a black picture")
                  .arg(why);
  return false;
}

bool ScreenRecorder::hasPermission() {
  if (backend() == Backend::x11)
    return X11Windows::isAvailable();
  return isAvailable() && ScreenCastConsent::given(ScreenCastConsent::Source::monitor);
}

bool ScreenRecorder::requestPermission() {
  return hasPermission();
}

QFuture<void> ScreenRecorder::requestConsent() {
  if (backend() == Backend::x11)
    return QtFuture::makeReadyFuture();
  QString reason;
  if (!isAvailable(&reason))
    return failed<void>(RecorderError(Kind::notAvailable, reason));
  // A session only for the question: the consent is kept, the cast ends at once.
  auto session = std::make_shared<ScreenCastSession>();
  return session->open(ScreenCastSession::Source::monitor)
      .then(QCoreApplication::instance(), [session](const ScreenCastSession::Grant &) {});
}

QFuture<QImage> ScreenRecorder::still(const Display &display) {
  if (backend() == Backend::screenCastPortal)
    return ScreenCastSession::still();
  QScreen *screen = DisplayList::screen(display.displayID);
  if (!screen)
    return failed<QImage>(RecorderError(Kind::displayNotFound, display.name));
  return QtFuture::makeReadyFuture(screen->grabWindow(0).toImage());
}

QFuture<ScreenRecorder::ShareableContent> ScreenRecorder::shareableContent() {
  QString reason;
  if (!isAvailable(&reason))
    return failed<ShareableContent>(RecorderError(Kind::notAvailable, reason));
  ShareableContent content;
  if (backend() == Backend::screenCastPortal) {
    // X11's window list would offer XWayland's windows only, and record them black.
    content.displays = DisplayList::displays();
    content.windowsChosenByDesktop = true;
    return QtFuture::makeReadyFuture(content);
  }
  content.displays = DisplayList::displays();
  // Without an EWMH window manager there is no window list, but displays can still be recorded.
  const QList<X11WindowInfo> windows =
      X11Windows::stackingWindows().value_or(QList<X11WindowInfo>{});
  const qint64 ownPid = QCoreApplication::applicationPid();
  for (const X11WindowInfo &w : windows) {
    if (!w.viewable || w.processID == ownPid)
      continue;
    Window window;
    window.windowID = w.windowID;
    window.title = w.title;
    window.applicationName = w.applicationName;
    window.processID = w.processID;
    window.windowLayer = w.windowLayer;
    // Pixels to points with the scale of the display the window's centre is on.
    double scale = 1.0;
    QPointF origin;
    for (const Display &d : std::as_const(content.displays)) {
      if (d.pixelFrame.contains(w.frame.center())) {
        scale = d.scale;
        origin = d.pixelFrame.topLeft();
        break;
      }
    }
    window.frame = QRectF(origin + (QPointF(w.frame.topLeft()) - origin) / scale,
                          QSizeF(w.frame.size()) / scale);
    content.windows.append(window);
  }
  return QtFuture::makeReadyFuture(content);
}

QString ScreenRecorder::availableDestination(const QString &directory, const QDateTime &startedAt) {
  // "Ap" is the locale's own AM/PM text, as it stands.
  const QString stamp =
      QLocale().toString(startedAt.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' h.mm.ss Ap"));
  const QString base = sanitisedName(QStringLiteral("Screen Recording ") + stamp);
  const QDir dir(directory);
  QString candidate = dir.filePath(base + QStringLiteral(".mov"));
  for (qint64 counter = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
       ++counter)
    candidate = dir.filePath(base + QStringLiteral(" (%1).mov").arg(counter));
  return candidate;
}

ScreenRecorder::VideoEncoding ScreenRecorder::videoEncodingFor(const QSize &pixels, int cores) {
  const double megapixels =
      double(std::max(0, pixels.width())) * std::max(0, pixels.height()) / 1e6;
  const double budgetMs = kRecorderCpuShare * std::max(1, cores) * 1000;
  const auto fits = [&](const PresetCost &p, int fps) {
    return p.msPerMegapixel * megapixels * fps <= budgetMs;
  };
  // The full rate only with the smallest files; otherwise half the rate before a faster preset,
  // which makes the movie two to four times larger.
  if (fits(kPresetCosts[0], kFullFrameRate))
    return {kFullFrameRate, QString::fromLatin1(kPresetCosts[0].preset), 0};
  for (const PresetCost &p : kPresetCosts) {
    if (fits(p, kReducedFrameRate))
      return {kReducedFrameRate, QString::fromLatin1(p.preset), 0};
  }
  return {kReducedFrameRate, QString::fromLatin1(std::end(kPresetCosts)[-1].preset), 0};
}

int ScreenRecorder::availableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    return std::max(1, QThread::idealThreadCount());
  return std::max(1, CPU_COUNT(&allowed));
}

int ScreenRecorder::evenPixels(double value) {
  if (!std::isfinite(value) || value < 2)
    return 2;
  const double whole = std::floor(std::min(value, 1e9));
  auto pixels = static_cast<long long>(whole);
  pixels -= pixels % 2;
  return int(std::max(2LL, pixels));
}

void ScreenRecorder::moveIntoPlace(const QString &from, const QString &to) {
  // The leading dot is the only "hidden" mark here; the new name drops it.
  const int error = renameNoReplace(from, to);
  if (error == EEXIST)
    throw RecorderError(Kind::moveFailed, QCoreApplication::translate(
                                              "RecorderError", "a file named \"%1\" already exists")
                                              .arg(QFileInfo(to).fileName()));
  if (error != 0)
    throw RecorderError(Kind::moveFailed, QString::fromLocal8Bit(std::strerror(error)));
}

QString ScreenRecorder::saveUnderFreeName(const QString &from, const QString &directory,
                                          const QDateTime &startedAt) {
  for (;;) {
    const QString destination = availableDestination(directory, startedAt);
    const int error = renameNoReplace(from, destination);
    if (error == 0)
      return destination;
    if (error != EEXIST) // a name taken since we looked: take the next one
      throw RecorderError(Kind::moveFailed, QString::fromLocal8Bit(std::strerror(error)));
  }
}

struct ScreenRecorder::Launch {
  CaptureOutput::Settings settings;
  QString outputDirectory;
  std::shared_ptr<QPromise<void>> promise;
};

QFuture<void> ScreenRecorder::start(const Target &target, bool captureSystemAudio,
                                    double pixelScale, const QString &outputDirectory) {
  if (active_ || starting_)
    return QtFuture::makeReadyFuture();
  if (backend() == Backend::screenCastPortal)
    return startWithPortal(target, captureSystemAudio, outputDirectory);

  CaptureOutput::Settings settings;
  try {
    QString reason;
    if (!X11Windows::isAvailable(&reason))
      throw RecorderError(Kind::notAvailable, reason);
    if (!QDir().mkpath(outputDirectory))
      throw RecorderError(Kind::outputDirectory, outputDirectory);
    settings.x11Display = X11Windows::displayName();
    const double scale = std::isfinite(pixelScale) && pixelScale > 0 ? pixelScale : 1.0;

    switch (target.kind) {
    case Target::Kind::display:
    case Target::Kind::region: {
      const std::optional<Display> display = DisplayList::display(target.display.displayID);
      if (!display)
        throw RecorderError(Kind::displayNotFound, target.display.name);
      if (target.kind == Target::Kind::display) {
        settings.outputSize = scaledSize(QSizeF(display->frame.size()), scale);
        settings.grabRect = display->pixelFrame;
      } else {
        const QRectF r = target.rect.normalized();
        settings.outputSize = scaledSize(r.size(), scale);
        const QRectF pixels(display->pixelFrame.x() + r.x() * display->scale,
                            display->pixelFrame.y() + r.y() * display->scale,
                            r.width() * display->scale, r.height() * display->scale);
        const QRect grab(int(std::floor(pixels.x())), int(std::floor(pixels.y())),
                         std::max(1, int(std::lround(pixels.width()))),
                         std::max(1, int(std::lround(pixels.height()))));
        settings.grabRect = grab & display->pixelFrame;
        if (settings.grabRect.isEmpty())
          throw RecorderError(Kind::invalidRegion);
      }
      break;
    }
    case Target::Kind::window: {
      const std::optional<X11WindowInfo> window = X11Windows::window(target.window.windowID);
      if (!window || !window->viewable || window->frame.isEmpty())
        throw RecorderError(Kind::windowNotFound, target.window.title);
      settings.windowID = window->windowID;
      settings.outputSize = scaledSize(target.window.frame.size(), scale);
      settings.grabRect = QRect(QPoint(0, 0), window->frame.size());
      break;
    }
    }
    settings.grabRect = cropToOutput(settings.grabRect, settings.outputSize);
    settings.encoding =
        encodingOverride_.value_or(videoEncodingFor(settings.outputSize, availableCores()));

    if (captureSystemAudio) {
      settings.audioSource = systemAudioSource();
      settings.audio = true;
    }
  } catch (const RecorderError &error) {
    return failed<void>(error);
  }

  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  starting_ = true;
  Launch l{std::move(settings), outputDirectory, promise};
  launch(l);
  return future;
}

void ScreenRecorder::launch(Launch &l) {
  const QDateTime startedAt = QDateTime::currentDateTime();
  const QString directory = QDir(l.outputDirectory).absolutePath();
  const QString temporary = QDir(directory).filePath(
      QStringLiteral(".recording-") + uuidString(newUuid()) + QStringLiteral(".mov"));
  l.settings.outputPath = temporary;
  l.settings.directory = directory;

  QObject *context = context_.get();
  const std::shared_ptr<QPromise<void>> promise = l.promise;
  output_ = std::make_unique<CaptureOutput>(
      l.settings,
      [this, context, promise, temporary, directory, startedAt](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            context,
            [=, this] {
              starting_ = false;
              if (error) {
                output_.reset();
                portal_.reset();
                promise->setException(error);
              } else {
                outputDirectory_ = directory;
                temporaryPath_ = temporary;
                active_ = ActiveRecording{startedAt};
              }
              promise->finish();
            },
            Qt::QueuedConnection);
      },
      [this, context](const Ended &ended) {
        QMetaObject::invokeMethod(
            context, [this, ended] { handleEnded(ended); }, Qt::QueuedConnection);
      });
}

QFuture<void> ScreenRecorder::startWithPortal(const Target &target, bool captureSystemAudio,
                                              const QString &outputDirectory) {
  CaptureOutput::Settings settings;
  try {
    QString reason;
    if (!isAvailable(&reason))
      throw RecorderError(Kind::notAvailable, reason);
    if (!QDir().mkpath(outputDirectory))
      throw RecorderError(Kind::outputDirectory, outputDirectory);
    // The desktop says which monitor or window it shares; the display chosen here places a
    // region in the monitor's picture and sizes the encoding.
    QSize pixels;
    if (target.kind == Target::Kind::window) {
      const QList<Display> displays = DisplayList::displays();
      if (!displays.isEmpty())
        pixels = displays.first().pixelFrame.size();
    } else {
      const std::optional<Display> display = DisplayList::display(target.display.displayID);
      if (!display)
        throw RecorderError(Kind::displayNotFound, target.display.name);
      settings.displayPoints = QSizeF(display->frame.size());
      pixels = display->pixelFrame.size();
      if (target.kind == Target::Kind::region) {
        const QRectF r = target.rect.normalized();
        if (!QRectF(QPointF(0, 0), settings.displayPoints).intersects(r))
          throw RecorderError(Kind::invalidRegion);
        settings.region = r;
        pixels = scaledSize(r.size(), display->scale);
      }
    }
    settings.encoding = encodingOverride_.value_or(videoEncodingFor(pixels, availableCores()));
    if (captureSystemAudio) {
      settings.audioSource = systemAudioSource();
      settings.audio = true;
    }
  } catch (const RecorderError &error) {
    return failed<void>(error);
  }

  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  starting_ = true;
  portal_ = std::make_unique<ScreenCastSession>();
  const auto source = target.kind == Target::Kind::window ? ScreenCastSession::Source::window
                                                          : ScreenCastSession::Source::monitor;
  portal_->open(source).then(context_.get(), [this, settings, outputDirectory,
                                              promise](QFuture<ScreenCastSession::Grant> opened) {
    try {
      const ScreenCastSession::Grant grant = opened.result();
      Launch l{settings, outputDirectory, promise};
      l.settings.pipeWire = grant.pipeWire;
      l.settings.pipeWireNode = grant.streams.first().nodeId;
      launch(l);
    } catch (...) {
      starting_ = false;
      portal_.reset();
      promise->setException(std::current_exception());
      promise->finish();
    }
  });
  return future;
}

QFuture<QString> ScreenRecorder::stop() {
  if (!active_ || !output_ || temporaryPath_.isEmpty())
    return failed<QString>(RecorderError(Kind::noRecording));
  if (stopPromise_)
    return stopPromise_->future();
  stopPromise_ = std::make_shared<QPromise<QString>>();
  stopPromise_->start();
  output_->requestStop();
  return stopPromise_->future();
}

void ScreenRecorder::handleEnded(const Ended &ended) {
  output_.reset();
  portal_.reset(); // ends the desktop's screen cast
  const QString temporary = std::exchange(temporaryPath_, QString());
  const QString directory = std::exchange(outputDirectory_, QString());
  const QDateTime startedAt = active_ ? active_->startedAt : QDateTime::currentDateTime();
  active_.reset();
  const std::shared_ptr<QPromise<QString>> stopPromise = std::exchange(stopPromise_, nullptr);

  std::optional<QString> saved;
  std::optional<RecorderError> failure = ended.finishError;
  if (failure) {
    QFile::remove(temporary);
  } else {
    try {
      // The name is chosen only now, so files that appeared during the recording are seen.
      saved = saveUnderFreeName(temporary, directory, startedAt);
    } catch (const RecorderError &error) {
      failure = error; // the hidden file stays; the next start gives it a name
    }
  }

  if (stopPromise) {
    if (saved)
      stopPromise->addResult(*saved);
    else
      stopPromise->setException(std::make_exception_ptr(*failure));
    stopPromise->finish();
    return;
  }
  // Nobody asked to stop: the capture ended by itself.
  const RecorderError reported = ended.captureError
                                     ? *ended.captureError
                                     : failure.value_or(RecorderError(Kind::captureFailed));
  if (onCaptureFailed)
    onCaptureFailed(reported, saved);
}

} // namespace quorvane
