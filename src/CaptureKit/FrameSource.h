#pragma once

#include "CaptureKit/RecorderError.h"

#include <atomic>
#include <functional>
#include <optional>

namespace quorvane {

class RecordingEncoder;

// Where a recording's pictures come from (the X server's screen, a screen-cast stream): opened
// on the capture thread, then pictures handed to the encoder at the recording's frame rate.
class FrameSource {
public:
  virtual ~FrameSource() = default;
  // Opens the source; throws RecorderError. May settle the movie's size (the settings').
  virtual void open() = 0;
  // Hands pictures to the encoder until stop is set, the source fails or the encoder failed;
  // the failure is returned. `firstFrame` is called once, when the first picture was queued.
  virtual std::optional<RecorderError> captureLoop(const std::atomic<bool> &stop,
                                                   RecordingEncoder &encoder,
                                                   const std::function<void()> &firstFrame) = 0;
};

} // namespace quorvane
