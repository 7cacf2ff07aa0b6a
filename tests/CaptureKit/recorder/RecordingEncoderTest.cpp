// How many grabs the encoder's queue keeps while the encoder is behind: the grab side alone,
// the encoding thread never started.
#include "CaptureKit/RecordingEncoder.h"
#include "CaptureKit/RecordingMuxer.h"
#include "CaptureKit/SystemAudioReader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorvane;

namespace {

// Frames handed out before the first grab is told the encoder is behind.
std::size_t grabsKept(QSize outputSize, int framesPerSecond) {
  ScreenRecorder::CaptureOutput::Settings settings;
  settings.outputSize = outputSize;
  settings.encoding.framesPerSecond = framesPerSecond;
  RecordingMuxer muxer(settings);
  SystemAudioReader audio;
  RecordingEncoder encoder(settings, muxer, audio);
  std::vector<AVFrame *> taken;
  for (;;) {
    AVFrame *frame = nullptr;
    const RecordingEncoder::FrameSlot slot = encoder.frameToFill(frame);
    if (slot != RecordingEncoder::FrameSlot::ready)
      break;
    taken.push_back(frame);
    if (taken.size() > 100)
      break;
  }
  for (AVFrame *frame : taken)
    encoder.returnFrame(frame);
  return taken.size();
}

} // namespace

// Half a second of grabs rides out the encoder's slow first frames, without a large picture's
// queue taking more than about 64 MB.
TEST(RecordingEncoderTest, KeepsHalfASecondOfGrabsWithinAMemoryBound) {
  struct Case {
    QSize size;
    int fps;
    std::size_t kept;
  };
  const Case cases[] = {
      {{1920, 1080}, 30, 15}, // half a second
      {{1280, 800}, 60, 30},  // half a second
      {{1920, 1080}, 60, 21}, // 64 MB of 1080p frames
      {{3840, 2160}, 30, 6},  // never fewer than six
      {{640, 480}, 10, 6},
  };
  for (const Case &c : cases)
    EXPECT_EQ(grabsKept(c.size, c.fps), c.kept)
        << c.size.width() << "x" << c.size.height() << " at " << c.fps;
}
