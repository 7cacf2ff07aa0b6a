#pragma once

#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

namespace quorvane {

// What every part of a recording's capture agrees on: the movie's time bases and sound format,
// and FFmpeg's devices and messages.
struct RecordingFormat {
  static constexpr AVRational microseconds{1, 1000000};
  static constexpr AVRational videoTimeBase{1, 90000};
  static constexpr int audioRate = 48000;
  static constexpr int audioChannels = 2;

  // FFmpeg's text for an error code.
  static QString avError(int code);
  // Registers the capture devices (once per process) and quiets FFmpeg's log.
  static void registerDevices();
};

} // namespace quorvane
