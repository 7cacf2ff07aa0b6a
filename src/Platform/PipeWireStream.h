#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// One picture of a screen-cast stream, valid only during the handler's call.
struct PipeWireFrame {
  enum class Layout { bgrx, rgbx, bgra, rgba }; // bytes in memory order, 4 per pixel
  const uchar *data = nullptr;
  int stride = 0;
  QSize size;
  Layout layout = Layout::bgrx;

  // A copy as a QImage (alpha ignored).
  QImage toImage() const;
};

// Reads the video frames of one PipeWire node (a screen-cast stream of the desktop portal or
// of the compositor) on PipeWire's own thread. The connection is the file descriptor the
// portal handed out; the stream owns a duplicate of it.
class PipeWireStream {
public:
  // Both run on PipeWire's thread.
  using FrameHandler = std::function<void(const PipeWireFrame &frame)>;
  using ErrorHandler = std::function<void(const QString &error)>;

  // fd < 0 connects to the session's own PipeWire daemon.
  PipeWireStream(int fd, quint32 nodeId, int maxFramesPerSecond, FrameHandler onFrame,
                 ErrorHandler onError);
  // Disconnects; no handler runs once it returns.
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream &) = delete;
  PipeWireStream &operator=(const PipeWireStream &) = delete;

  // Connects to the node; false (with *error) when PipeWire cannot be reached.
  bool start(QString *error);

  // One frame of a node, waiting at most timeoutMs; nothing (with *error) when none came.
  static std::optional<QImage> grabOne(int fd, quint32 nodeId, int timeoutMs, QString *error);

  struct Private;

private:
  std::unique_ptr<Private> d;
};

} // namespace quorvane
