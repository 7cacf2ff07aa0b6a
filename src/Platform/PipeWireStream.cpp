/*
 * Receives a PipeWire node's video on a thread loop and hands each usable picture to a callback.
 * start() builds loop, context, core and stream in that order; from then on PipeWire calls the
 * static functions of Private: onParamChanged() records the agreed format, onProcess() turns
 * buffers into frames by it, and the state and error callbacks end in fail(). teardown() stops the
 * thread before it takes the same objects apart in reverse, and serves both a failed start and the
 * destructor. grabOne() wraps all this into one blocking call for a single picture.
 */
#include "Platform/PipeWireStream.h"

#include "Platform/PipeWireParams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace quorvane {

namespace {

QString tr(const char *text) {
  return QCoreApplication::translate("PipeWireStream", text);
}

// Streams may be started from several threads; call_once lets one of them initialise the library
// while the others wait for it.
void initialisePipeWire() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// Covers the same four formats that quorvane_pw_video_formats() offers; a format added there needs
// a case here, or the stream fails once it is agreed on.
std::optional<PipeWireFrame::Layout> layoutOf(uint32_t format) {
  switch (format) {
  case SPA_VIDEO_FORMAT_BGRx:
    return PipeWireFrame::Layout::bgrx;
  case SPA_VIDEO_FORMAT_RGBx:
    return PipeWireFrame::Layout::rgbx;
  case SPA_VIDEO_FORMAT_BGRA:
    return PipeWireFrame::Layout::bgra;
  case SPA_VIDEO_FORMAT_RGBA:
    return PipeWireFrame::Layout::rgba;
  default:
    return std::nullopt;
  }
}

} // namespace

QImage PipeWireFrame::toImage() const {
  // Both target formats ignore the fourth byte, so layouts with and without alpha share a branch.
  // For the BGR layouts the later conversion has nothing to do, and copy() alone detaches the
  // image from the buffer.
  const bool bgr = layout == Layout::bgrx || layout == Layout::bgra;
  // Little-endian 0xffRRGGBB is B, G, R, x in memory.
  const QImage view(data, size.width(), size.height(), stride,
                    bgr ? QImage::Format_RGB32 : QImage::Format_RGBX8888);
  // A deep copy: the view points into PipeWire's buffer, which goes back to the stream.
  return view.copy().convertToFormat(QImage::Format_RGB32);
}

struct PipeWireStream::Private {
  int fd = -1;
  quint32 nodeId = 0;
  int maxFps = 60;
  FrameHandler onFrame;
  ErrorHandler onError;
  pw_thread_loop *loop = nullptr;
  pw_context *context = nullptr;
  pw_core *core = nullptr;
  pw_stream *stream = nullptr;
  spa_hook streamListener{};
  spa_hook coreListener{};
  std::optional<PipeWireFrame::Layout> layout;
  QSize size;
  bool failed = false;

  // Reports the first failure and swallows the rest: an error is often followed by a disconnect,
  // whose vaguer message would otherwise arrive as a second report.
  void fail(const QString &error) {
    if (failed)
      return;
    failed = true;
    if (onError)
      onError(error);
  }

  static void onParamChanged(void *data, uint32_t id, const spa_pod *param) {
    auto *self = static_cast<Private *>(data);
    // A null param means the format was cleared; other ids are parameters this reader does not
    // follow.
    if (!param || id != SPA_PARAM_Format)
      return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
      return;
    // Runs again when the format changes, for example on a resize, so onProcess() measures later
    // buffers by the new size.
    self->layout = layoutOf(info.format);
    self->size = QSize(int(info.size.width), int(info.size.height));
    if (!self->layout) {
      self->fail(tr("the screen cast offers an unknown pixel format"));
      return;
    }
    // Buffers and metadata are asked for once the format is known. Each pod needs memory of its
    // own, since all three must exist together in the update call.
    uint8_t buffers[256], header[256], crop[256];
    const spa_pod *params[] = {quorvane_pw_mappable_buffers(buffers, sizeof buffers),
                               quorvane_pw_meta(header, sizeof header, 0),
                               quorvane_pw_meta(crop, sizeof crop, 1)};
    pw_stream_update_params(self->stream, params, 3);
  }

  static void onStateChanged(void *data, pw_stream_state, pw_stream_state state,
                             const char *error) {
    auto *self = static_cast<Private *>(data);
    if (state == PW_STREAM_STATE_ERROR)
      self->fail(tr("the screen cast failed (%1)").arg(QString::fromUtf8(error ? error : "")));
    else if (state == PW_STREAM_STATE_UNCONNECTED)
      self->fail(tr("the screen cast ended"));
  }

  static void onProcess(void *data) {
    auto *self = static_cast<Private *>(data);
    // Draining the queue leaves one buffer in hand: with three waiting, the first two are queued
    // again and the third is kept. Each dequeued buffer must be given back, or the stream runs out
    // of them.
    pw_buffer *newest = nullptr;
    // Only the newest picture matters; older ones go back at once.
    while (pw_buffer *b = pw_stream_dequeue_buffer(self->stream)) {
      if (newest)
        pw_stream_queue_buffer(self->stream, newest);
      newest = b;
    }
    if (!newest)
      return;
    const spa_buffer *buffer = newest->buffer;
    const spa_data &plane = buffer->datas[0];
    const auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // Without a header there is no flag to read, and the picture counts as intact.
    const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
    if (self->layout && plane.data && plane.chunk && plane.chunk->size > 0 && !corrupted) {
      PipeWireFrame frame;
      frame.data = static_cast<const uchar *>(plane.data) + plane.chunk->offset;
      // Where no stride is given the rows are taken as tightly packed: 1920 pixels make 7680
      // bytes.
      frame.stride = plane.chunk->stride > 0 ? plane.chunk->stride : self->size.width() * 4;
      frame.size = self->size;
      frame.layout = *self->layout;
      // Guards the reads in the handler: 1080 rows of 7680 bytes need a chunk of at least 8294400
      // bytes, and a row must hold its pixels. The product is taken in 64 bits so that a large
      // picture cannot overflow an int.
      const bool whole = qint64(frame.stride) * frame.size.height() <= qint64(plane.chunk->size) &&
                         frame.stride >= frame.size.width() * 4;
      // A window's stream: the window is the part the crop names.
      const auto *crop = static_cast<const spa_meta_region *>(
          spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
      if (whole && crop && spa_meta_region_is_valid(crop)) {
        // Clipped to the picture: a region 300 wide at x 1800 of a 1920 wide picture keeps 120
        // columns. If nothing is left, the whole picture is delivered.
        const QRect part = QRect(crop->region.position.x, crop->region.position.y,
                                 int(crop->region.size.width), int(crop->region.size.height)) &
                           QRect(QPoint(0, 0), frame.size);
        if (!part.isEmpty()) {
          // Moves the start to the crop's first pixel and keeps the stride of the full picture.
          // With a stride of 7680, a crop at (100, 50) starts 50 * 7680 + 100 * 4 = 384400 bytes
          // further on.
          frame.data += std::ptrdiff_t(part.y()) * frame.stride + std::ptrdiff_t(part.x()) * 4;
          frame.size = part.size();
        }
      }
      if (whole && self->onFrame)
        self->onFrame(frame);
    }
    // Comes after the handler, because PipeWire may refill the memory as soon as the buffer is
    // queued. Skipped pictures pass here too.
    pw_stream_queue_buffer(self->stream, newest);
  }

  static void onCoreError(void *data, uint32_t id, int, int res, const char *message) {
    auto *self = static_cast<Private *>(data);
    // Errors about other objects do not end the cast here; one on the core concerns the connection
    // itself.
    if (id == PW_ID_CORE)
      self->fail(tr("PipeWire reported an error (%1: %2)")
                     .arg(res)
                     .arg(QString::fromUtf8(message ? message : "")));
  }

  // Must run without the loop's lock and outside its thread, as stopping waits for that thread to
  // end. After that no callback can run beside the code below. Pointers are reset as they go, so
  // the destructor may call this again after a failed start.
  void teardown() {
    if (loop)
      pw_thread_loop_stop(loop);
    // What the stream says as it goes is not news to whoever ends it.
    onFrame = nullptr;
    onError = nullptr;
    if (stream) {
      // The listener goes first, so that destroying the stream cannot call back into
      // onStateChanged().
      spa_hook_remove(&streamListener);
      pw_stream_destroy(stream);
      stream = nullptr;
    }
    if (core) {
      spa_hook_remove(&coreListener);
      pw_core_disconnect(core);
      core = nullptr;
    }
    if (context) {
      pw_context_destroy(context);
      context = nullptr;
    }
    if (loop) {
      pw_thread_loop_destroy(loop);
      loop = nullptr;
    }
    // Still set if start() never got as far as connecting; afterwards the descriptor belongs to
    // the core and closing it here would be a second close.
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
};

namespace {

// PipeWire keeps a pointer to this table, not a copy, so it has to outlive the listeners. Events
// not set here stay null and are skipped.
const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = &PipeWireStream::Private::onStateChanged;
  events.param_changed = &PipeWireStream::Private::onParamChanged;
  events.process = &PipeWireStream::Private::onProcess;
  return events;
}();

const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = &PipeWireStream::Private::onCoreError;
  return events;
}();

} // namespace

PipeWireStream::PipeWireStream(int fd, quint32 nodeId, int maxFramesPerSecond, FrameHandler onFrame,
                               ErrorHandler onError)
    : d(std::make_unique<Private>()) {
  // The duplicate leaves the caller free to close its own descriptor. It is numbered 3 or higher,
  // clear of the standard streams, and is not inherited by child processes.
  d->fd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
  d->nodeId = nodeId;
  // Keeps the rate range offered in start() valid, whose lower end is 1.
  d->maxFps = std::max(1, maxFramesPerSecond);
  d->onFrame = std::move(onFrame);
  d->onError = std::move(onError);
}

PipeWireStream::~PipeWireStream() {
  d->teardown();
}

bool PipeWireStream::start(QString *error) {
  initialisePipeWire();
  // Each path that took the loop's lock has to release it before calling this, since teardown()
  // joins the thread.
  const auto failWith = [&](const QString &text) {
    if (error)
      *error = text;
    d->teardown();
    return false;
  };
  d->loop = pw_thread_loop_new("quorvane-screencast", nullptr);
  if (!d->loop)
    return failWith(tr("PipeWire's thread could not start"));
  d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
  if (!d->context)
    return failWith(tr("PipeWire could not be set up"));
  if (pw_thread_loop_start(d->loop) < 0)
    return failWith(tr("PipeWire's thread could not start"));

  // The thread is already running, so the lock keeps it from dispatching events while core, stream
  // and listeners are half set up.
  pw_thread_loop_lock(d->loop);
  const int fd = std::exchange(d->fd, -1); // the core owns it from here
  d->core = fd >= 0 ? pw_context_connect_fd(d->context, fd, nullptr, 0)
                    : pw_context_connect(d->context, nullptr, 0);
  if (!d->core) {
    pw_thread_loop_unlock(d->loop);
    return failWith(
        tr("PipeWire cannot be reached (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
  }
  pw_core_add_listener(d->core, &d->coreListener, &kCoreEvents, d.get());
  d->stream = pw_stream_new(d->core, "Quorvane screen recording",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                              "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  if (!d->stream) {
    pw_thread_loop_unlock(d->loop);
    return failWith(tr("PipeWire refused the screen cast stream"));
  }
  pw_stream_add_listener(d->stream, &d->streamListener, &kStreamEvents, d.get());
  uint8_t buffer[1024];
  const spa_pod *params[] = {quorvane_pw_video_formats(buffer, sizeof buffer, d->maxFps)};
  // Success means that the connection is under way, not that pictures flow; later trouble arrives
  // through onError.
  const int ret = pw_stream_connect(
      d->stream, PW_DIRECTION_INPUT, d->nodeId,
      pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  pw_thread_loop_unlock(d->loop);
  if (ret < 0)
    return failWith(tr("the screen cast stream could not be joined (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(-ret))));
  return true;
}

std::optional<QImage> PipeWireStream::grabOne(int fd, quint32 nodeId, int timeoutMs,
                                              QString *error) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<QImage> image;
  std::optional<QString> failure;
  // Declared after the mutex, the condition and the results its handlers use, so it is destroyed
  // before them and its thread is gone by then.
  PipeWireStream stream(
      fd, nodeId, 30,
      [&](const PipeWireFrame &frame) {
        std::lock_guard lock(mutex);
        // The first picture is kept; copying later ones would be wasted work.
        if (!image)
          image = frame.toImage();
        arrived.notify_all();
      },
      [&](const QString &text) {
        std::lock_guard lock(mutex);
        failure = text;
        arrived.notify_all();
      });
  QString startError;
  if (!stream.start(&startError)) {
    if (error)
      *error = startError;
    return std::nullopt;
  }
  std::unique_lock lock(mutex);
  // The predicate also covers a picture or failure that came before the wait began. On a timeout
  // both are empty and the general message below is used.
  arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [&] { return image.has_value() || failure.has_value(); });
  std::optional<QImage> result = image;
  if (!result && error)
    *error = failure.value_or(tr("the screen cast sent no picture"));
  // The stream's destructor joins the thread, and a handler there may be waiting for this mutex.
  lock.unlock();
  return result;
}

} // namespace quorvane
