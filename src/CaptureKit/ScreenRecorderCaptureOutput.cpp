#include "CaptureKit/ScreenRecorderCaptureOutput.h"

#include "CaptureKit/PipeWireGrabber.h"
#include "CaptureKit/RecordingEncoder.h"
#include "CaptureKit/RecordingFormat.h"
#include "CaptureKit/RecordingMuxer.h"
#include "CaptureKit/ScreenGrabber.h"
#include "CaptureKit/SystemAudioReader.h"
#include "LibraryKit/MediaLibraries.h"
#include "QuorvaneCore/BrandConfig.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvane {

namespace {

using Kind = RecorderError::Kind;

// Ends the capture's threads and completes the movie: the frames grabbed and the sound heard
// before the stop are encoded, then the trailer is written.
std::optional<RecorderError> finishMovie(RecordingMuxer &muxer, SystemAudioReader &audio,
                                         RecordingEncoder &encoder) {
  audio.stop();
  encoder.stop(); // encodes what was grabbed before the stop
  if (!muxer.headerWritten() || encoder.videoFrames() == 0)
    return RecorderError(Kind::nothingRecorded);
  if (auto error = encoder.finishAudio())
    return error;
  const int ret = muxer.finish();
  if (ret < 0)
    return RecorderError(Kind::writerFailed, RecordingFormat::avError(ret));
  return std::nullopt;
}

} // namespace

ScreenRecorder::CaptureOutput::CaptureOutput(Settings settings, StartedHandler onStarted,
                                             EndedHandler onEnded)
    : settings_(std::move(settings)), onStarted_(std::move(onStarted)),
      onEnded_(std::move(onEnded)) {
  thread_.reset(QThread::create([this] { run(); }));
  thread_->setObjectName(BrandConfig::bundleIdentifier + QStringLiteral(".recorder"));
  thread_->start();
}

ScreenRecorder::CaptureOutput::~CaptureOutput() {
  requestStop();
  thread_->wait();
}

void ScreenRecorder::CaptureOutput::requestStop() {
  stopRequested_ = true;
}

void ScreenRecorder::CaptureOutput::run() {
  recoverLeftovers(settings_.directory, settings_.outputPath);
  Ended ended;
  {
    // Declared so that the threads stop before what they use is released.
    RecordingMuxer muxer(settings_);
    std::unique_ptr<FrameSource> grabber;
    if (settings_.pipeWireNode != 0)
      grabber = std::make_unique<PipeWireGrabber>(settings_);
    else
      grabber = std::make_unique<ScreenGrabber>(settings_);
    SystemAudioReader audio;
    RecordingEncoder encoder(settings_, muxer, audio);
    const auto discard = [&] {
      encoder.stop();
      audio.stop();
      muxer.discard();
    };
    try {
      // A screen cast's first picture settles the movie's size, so it opens before the file;
      // x11grab paces its frames from its opening, so it opens last, right before the loop (a
      // grab opened earlier hands over the frames it missed meanwhile in a burst).
      const bool sizeFromStream = settings_.pipeWireNode != 0;
      if (sizeFromStream)
        grabber->open();
      muxer.open();
      if (!sizeFromStream)
        grabber->open();
      if (settings_.audio)
        audio.open(settings_.audioSource, muxer.audioEncoder()->ch_layout);
    } catch (const RecorderError &error) {
      discard(); // a failed start leaves no file behind
      onStarted_(std::make_exception_ptr(error));
      return;
    }
    audio.start();
    encoder.start();
    // The recording runs once its first frame is in: a stop before that would have nothing to
    // save, and the time the movie covers starts there. A busy machine may take a while to grab
    // it, so the start waits for it.
    bool started = false;
    ended.captureError = grabber->captureLoop(stopRequested_, encoder, [&] {
      started = true;
      onStarted_(nullptr);
    });
    if (!started) {
      discard();
      onStarted_(std::make_exception_ptr(
          ended.captureError.value_or(RecorderError(Kind::nothingRecorded))));
      return;
    }
    ended.finishError = finishMovie(muxer, audio, encoder);
    if (!ended.captureError)
      ended.captureError = encoder.error();
    if (ended.finishError) {
      if (ended.finishError->kind() == Kind::nothingRecorded && ended.captureError)
        ended.finishError = ended.captureError;
      discard();
    }
  }
  onEnded_(ended);
}

bool ScreenRecorder::CaptureOutput::isPlayable(const QString &path) {
  AVFormatContext *in = nullptr;
  const QByteArray name = QFile::encodeName(path);
  if (ffmpeg().avformat_open_input(&in, name.constData(), nullptr, nullptr) < 0)
    return false;
  bool playable = false;
  if (ffmpeg().avformat_find_stream_info(in, nullptr) >= 0) {
    const int video = ffmpeg().av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *packet = ffmpeg().av_packet_alloc();
    for (int i = 0; video >= 0 && i < 256 && ffmpeg().av_read_frame(in, packet) >= 0; ++i) {
      playable = packet->stream_index == video && packet->size > 0;
      ffmpeg().av_packet_unref(packet);
      if (playable)
        break;
    }
    ffmpeg().av_packet_free(&packet);
  }
  ffmpeg().avformat_close_input(&in);
  return playable;
}

QStringList ScreenRecorder::CaptureOutput::recoverLeftovers(const QString &directory,
                                                            const QString &exceptPath) {
  QStringList saved;
  const QString except = QFileInfo(exceptPath).absoluteFilePath();
  const QFileInfoList leftovers = QDir(directory).entryInfoList(
      {QStringLiteral(".recording-*.mov")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo &file : leftovers) {
    const QString path = file.absoluteFilePath();
    if (path == except)
      continue;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    // A recorder that is still writing holds the lock: not a leftover.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    if (isPlayable(path)) {
      const QDateTime startedAt =
          file.birthTime().isValid() ? file.birthTime() : file.lastModified();
      try {
        saved.append(saveUnderFreeName(path, directory, startedAt));
      } catch (const RecorderError &) {
        // stays hidden; the next start tries again
      }
    } else {
      QFile::remove(path);
    }
    ::close(fd);
  }
  return saved;
}

QStringList ScreenRecorder::recoverLeftovers(const QString &directory) {
  return CaptureOutput::recoverLeftovers(directory, {});
}

} // namespace quorvane
