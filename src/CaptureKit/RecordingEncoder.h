#pragma once

#include "CaptureKit/RecorderError.h"
#include "CaptureKit/ScreenRecorderCaptureOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct AVAudioFifo;
struct AVFrame;
struct AVPacket;

namespace quorvane {

class RecordingMuxer;
class SystemAudioReader;

// The encoding thread of one recording: takes the frames the grab converted, encodes them and
// the system audio, and writes both into the movie. Frames travel through a queue of reused
// frames (half a second of them, within 64 MB); a grab that finds every frame in use is dropped, so
// the grab never waits for the encoder. Once capture runs, this thread is the only one that touches
// the encoders and the file.
class RecordingEncoder {
public:
  using Settings = ScreenRecorder::CaptureOutput::Settings;
  enum class FrameSlot { ready, encoderBehind, outOfMemory };

  RecordingEncoder(const Settings &settings, RecordingMuxer &muxer, SystemAudioReader &audio);
  ~RecordingEncoder();
  RecordingEncoder(const RecordingEncoder &) = delete;
  RecordingEncoder &operator=(const RecordingEncoder &) = delete;

  // Starts the thread; the muxer is open.
  void start();
  // Encodes what was queued, then ends the thread.
  void stop();

  // Grab side: a frame of the output size to fill, then queued with its movie time. The
  // device time of the first frame, where the movie's timeline starts, is set before the first
  // frame is queued (sound from before it is not part of the movie).
  FrameSlot frameToFill(AVFrame *&frame);
  void setTimelineStart(int64_t devicePts) { timelineStart_ = devicePts; }
  void queueFrame(AVFrame *frame);
  // A frame from frameToFill that was not filled after all.
  void returnFrame(AVFrame *frame);

  // Whether the thread stopped on a failure, and which one.
  bool failed() const { return failed_.load(); }
  std::optional<RecorderError> error();
  int64_t videoFrames() const { return videoFrames_; }

  // After stop(): encodes the sound that arrived until the stop and what waits in the FIFO.
  std::optional<RecorderError> finishAudio();

private:
  void encodeLoop();
  std::optional<RecorderError> handleAudio(const AVPacket *packet);
  std::optional<RecorderError> drainAudio();
  std::optional<RecorderError> encodeAudioFromFifo(bool flush);

  const Settings &s_;
  RecordingMuxer &muxer_;
  SystemAudioReader &audio_;
  const std::size_t queueDepth_;

  AVAudioFifo *fifo_ = nullptr;
  AVFrame *sound_ = nullptr;
  int64_t timelineStart_; // device clock, microseconds; AV_NOPTS_VALUE until the first frame
  int64_t fifoPts_;       // audio samples: timeline position of the FIFO's head
  int64_t videoFrames_ = 0;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable frameQueued_;
  std::deque<AVFrame *> queued_;
  std::vector<AVFrame *> spare_; // encoded, to be filled again
  std::size_t framesAllocated_ = 0;
  bool grabEnded_ = false;
  std::optional<RecorderError> error_;
  std::atomic<bool> failed_{false};
};

} // namespace quorvane
