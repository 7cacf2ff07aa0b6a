#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

struct AVChannelLayout;
struct AVFormatContext;
struct AVPacket;
struct SwrContext;

namespace quorvane {

// The system audio of one recording: a PulseAudio source read as 16-bit stereo at 48 kHz.
// The input blocks until a fragment is there, so it is read on a thread of its own and handed
// over through a queue; converter() turns the samples into what the AAC encoder takes.
class SystemAudioReader {
public:
  SystemAudioReader() = default;
  ~SystemAudioReader();
  SystemAudioReader(const SystemAudioReader &) = delete;
  SystemAudioReader &operator=(const SystemAudioReader &) = delete;

  // Opens the source and a converter into planar floats of the given layout.
  // Throws RecorderError (audioUnavailable).
  void open(const QString &source, const AVChannelLayout &layout);
  bool isOpen() const { return input_ != nullptr; }
  // Starts the reading thread when the source is open.
  void start();
  // Stops the reading thread; packets already read stay queued.
  void stop();

  // Hands over the packets read so far (the caller frees them) and, once reading failed,
  // FFmpeg's message.
  void take(std::deque<AVPacket *> &packets, std::optional<QString> &failure);
  SwrContext *converter() const { return swr_; }

private:
  AVFormatContext *input_ = nullptr;
  SwrContext *swr_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<AVPacket *> queue_;
  std::optional<QString> error_;
};

} // namespace quorvane
