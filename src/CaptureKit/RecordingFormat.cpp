#include "CaptureKit/RecordingFormat.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace quorvane {

QString RecordingFormat::avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

void RecordingFormat::registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    // The encoders' statistics and the devices' notices are of no use to anyone here.
    if (av_log_get_level() > AV_LOG_ERROR)
      av_log_set_level(AV_LOG_ERROR);
  });
}

} // namespace quorvane
