/*
 * Takes one screen recording at a time from Idle through Starting, Recording and Stopping back to
 * Idle. The engine does the capturing, while panels, the stop pill and warnings go through
 * surfaces_, which may be absent. A start waits until the options are off the screen before the
 * engine is asked, and both a stop and an end by the engine itself finish in finishStop. Answers
 * may arrive after the state has moved on, so the handlers for hiding, stopping and the engine's
 * own end check it first.
 */
#include "QuorvaneApp/services/RecordingController.h"

#include "LibraryKit/VisibleLibraryFolder.h"
#include "Platform/DisplayList.h"
#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace quorvane {

namespace {

QString errorText(const std::exception &error) {
  if (const auto *own = dynamic_cast<const Error *>(&error))
    return own->message();
  return QString::fromUtf8(error.what());
}

// The failure a finished future carries, or none when it succeeded.
template <typename T> std::optional<QString> failureOf(QFuture<T> future) {
  try {
    // This comes first because it throws again what the future carries. Qt also marks a future
    // holding an exception as cancelled, so asking isCanceled() first would hide the real reason
    // behind the general text.
    future.waitForFinished();
    if (future.isCanceled())
      return QCoreApplication::translate("quorvane::RecordingController",
                                         "The operation was cancelled.");
  } catch (const std::exception &error) {
    return errorText(error);
  } catch (...) {
    return QCoreApplication::translate("quorvane::RecordingController", "Unknown error.");
  }
  return std::nullopt;
}

} // namespace

RecordingController::RecordingController(QObject *parent)
    : RecordingController(Options(), parent) {}

// An engine or folder left out of the options is replaced by a default. The folder is a function,
// asked anew for each recording and each recovery.
RecordingController::RecordingController(Options options, QObject *parent)
    : QObject(parent), engine_(std::move(options.engine)),
      outputFolder_(std::move(options.outputFolder)) {
  if (!engine_)
    engine_ = std::make_unique<ScreenRecorderEngine>();
  if (!outputFolder_)
    outputFolder_ = [] { return VisibleLibraryFolder::defaultRoot(); };
  engine_->onEndedByItself = [this](const RecorderError &error,
                                    const std::optional<QString> &savedFile) {
    endedByItself(error, savedFile);
  };
}

// The callback captures this, and the engine is destroyed only after this body has run; cleared
// here, it cannot call into a half-destroyed controller.
RecordingController::~RecordingController() {
  engine_->onEndedByItself = nullptr;
}

void RecordingController::toggle() {
  switch (state_) {
  case Idle:
    showOptions();
    break;
  case Recording:
    stopRecording();
    break;
  case Starting: // the start goes on; a second panel would start a second, empty recording
  case Stopping:
    break;
  }
}

void RecordingController::showOptions() {
  if (state_ == Idle && surfaces_)
    surfaces_->showOptions();
}

void RecordingController::closeOptions() {
  if (surfaces_)
    surfaces_->closeOptions();
}

void RecordingController::startRecording(const RecordingEngine::Target &target, bool systemAudio) {
  if (state_ != Idle)
    return;
  // Set before anything is shown or hidden, so that a second call during the wait below ends at
  // the check above.
  setState(Starting);
  closeOptions();
  const QString folder = outputFolder_();
  try {
    VisibleLibraryFolder(folder).ensureExists();
  } catch (const std::exception &) {
    // The engine makes the folder again and reports the failure.
  }
  // On screen before the capture starts, so the recording can be stopped from its first moment.
  if (surfaces_)
    surfaces_->showStopPill();
  // The options panel and the region picker are off the screen first, or the recording's first
  // frames could show them (a Wayland client's hide waits for its window's last frame).
  QFuture<void> hidden = surfaces_ ? surfaces_->whenHidden() : QtFuture::makeReadyFuture();
  if (hidden.isFinished()) {
    capture(target, systemAudio, folder);
    return;
  }
  // The state is checked again because other code can run during the wait. With `this` as context
  // the capture is not started once the controller is gone.
  hidden.then(this, [this, target, systemAudio, folder] {
    if (state_ == Starting)
      capture(target, systemAudio, folder);
  });
}

void RecordingController::capture(const RecordingEngine::Target &target, bool systemAudio,
                                  const QString &folder) {
  // The continuation takes the future instead of a value so that a failed start reaches it too.
  // The pill shown early is then hidden and the state is Idle again before the warning opens.
  handedOver(this, engine_->start(target, systemAudio, pixelScale(target), folder))
      .then([this](QFuture<void> started) {
        if (const std::optional<QString> failure = failureOf(started)) {
          if (surfaces_)
            surfaces_->hideStopPill();
          setState(Idle);
          alert(startFailedText(), *failure);
          return;
        }
        setState(Recording);
        setRecording(true, engine_->startedAt());
      });
}

void RecordingController::stopRecording() {
  if (state_ != Recording)
    return;
  setState(Stopping);
  handedOver(this, engine_->stop()).then([this](QFuture<QString> stopped) {
    if (state_ != Stopping)
      return; // the engine ended the recording by itself meanwhile and that was handled
    // The state stays Stopping until the warning is answered, so toggle() does nothing meanwhile.
    if (const std::optional<QString> failure = failureOf(stopped)) {
      // The pill stays while the warning is open.
      alert(saveFailedText(), *failure).then(this, [this] { finishStop(false); });
      return;
    }
    finishStop(true);
  });
}

// The state and the recording flag are reset before onRecordingFinished is called, so its receiver
// finds the controller idle.
void RecordingController::finishStop(bool saved) {
  setState(Idle);
  setRecording(false, std::nullopt);
  if (surfaces_)
    surfaces_->hideStopPill();
  if (saved && onRecordingFinished)
    onRecordingFinished();
}

void RecordingController::endedByItself(const RecorderError &error,
                                        const std::optional<QString> &savedFile) {
  // Stopping counts too, as the engine may end while a stop is under way. finishStop then sets
  // Idle, which makes the continuation in stopRecording return, so the end is told once.
  if (state_ != Recording && state_ != Stopping)
    return;
  QString detail = error.message();
  if (savedFile)
    detail += tr("\n\nWhat was recorded until then is filed into the library.");
  alert(endedText(), detail);
  finishStop(savedFile.has_value());
}

void RecordingController::recoverLeftovers() {
  handedOver(this, engine_->recoverLeftovers(outputFolder_()))
      .then([this](const QStringList &saved) {
        for (const QString &path : saved)
          qCInfo(logCapture).noquote() << "Recovered the recording" << path;
        if (!saved.isEmpty() && onRecordingFinished)
          onRecordingFinished();
      });
}

// `picked` gets none when no picker can be shown, so the caller still has its answer. The options
// are only hidden during the choice and shown again before `picked` is called with the result.
void RecordingController::pickRegion(quint32 displayID, RecordingSurfaces::Picked picked) {
  if (!surfaces_) {
    picked(std::nullopt);
    return;
  }
  surfaces_->hideOptions();
  auto done = [this, picked](const std::optional<QRectF> &rect) {
    if (surfaces_) {
      surfaces_->closeRegionPicker();
      surfaces_->showOptions();
    }
    picked(rect);
  };
  if (!surfaces_->showRegionPicker(displayID, done)) {
    surfaces_->showOptions();
    picked(std::nullopt);
  }
}

// A window target takes the ratio of the primary screen, a display target that of its own screen;
// 1.0 stands in when no screen is found.
double RecordingController::pixelScale(const RecordingEngine::Target &target) {
  const QScreen *screen = target.kind == RecordingEngine::Target::Kind::window
                              ? QGuiApplication::primaryScreen()
                              : DisplayList::screen(target.display.displayID);
  return screen ? screen->devicePixelRatio() : 1.0;
}

QFuture<void> RecordingController::alert(const QString &text, const QString &detail) {
  if (surfaces_)
    return surfaces_->alert(text, detail);
  qWarning().noquote() << text << detail;
  return QtFuture::makeReadyFuture();
}

void RecordingController::setState(State state) {
  if (state_ == state)
    return;
  state_ = state;
  emit stateChanged();
}

void RecordingController::setRecording(bool recording, std::optional<QDateTime> startedAt) {
  const bool recordingChanged = recording_ != recording;
  const bool startChanged = startedAt_ != startedAt;
  // Both fields are set before either signal goes out, so a slot for isRecordingChanged already
  // reads the new start. A value that stayed the same sends no signal.
  recording_ = recording;
  startedAt_ = startedAt;
  // isRecording first, then the start, as the views that read both expect.
  if (recordingChanged)
    emit isRecordingChanged();
  if (startChanged)
    emit startedAtChanged();
}

} // namespace quorvane
