#pragma once

#include "CaptureKit/ScreenRecorderCaptureOutput.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace quorvane {

// The movie of one recording: its H.264 and AAC encoders and the fragmented QuickTime file
// they write into. Every fragment on disk is playable, so a crash loses at most the last one;
// while open, the file carries a lock that tells a later recorder it is not a leftover.
// Opened on the capture thread; once capture runs only the encoding thread writes, and after
// it stopped the capture thread finishes the file.
class RecordingMuxer {
public:
  using Settings = ScreenRecorder::CaptureOutput::Settings;

  explicit RecordingMuxer(const Settings &settings);
  ~RecordingMuxer();
  RecordingMuxer(const RecordingMuxer &) = delete;
  RecordingMuxer &operator=(const RecordingMuxer &) = delete;

  // Opens the encoders (AAC only when the settings ask for audio) and the file, and writes the
  // header. Throws RecorderError.
  void open();
  bool headerWritten() const { return headerWritten_; }
  // The AAC encoder; nullptr without audio.
  const AVCodecContext *audioEncoder() const { return audioEncoder_; }

  // Encode a frame (nullptr: flush the encoder) and write its packets. FFmpeg's error code,
  // or 0.
  int writeVideo(AVFrame *frame);
  int writeAudio(AVFrame *frame);
  // Flushes both encoders, writes the trailer and closes the file. FFmpeg's error code, or 0.
  int finish();
  // Closes the file and removes it: nothing usable is in it.
  void discard();

private:
  int encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
  void closeFile();

  const Settings &s_;
  AVFormatContext *out_ = nullptr;
  AVCodecContext *videoEncoder_ = nullptr;
  AVCodecContext *audioEncoder_ = nullptr;
  AVStream *videoStream_ = nullptr;
  AVStream *audioStream_ = nullptr;
  AVPacket *encoded_ = nullptr;
  int lockFd_ = -1;
  bool fileCreated_ = false;
  bool headerWritten_ = false;
  bool firstFrameWritten_ = false;
};

} // namespace quorvane
