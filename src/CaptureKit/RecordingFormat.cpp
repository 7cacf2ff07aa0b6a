#include "CaptureKit/RecordingFormat.h"

#include "LibraryKit/MediaLibraries.h"
#include "QuorvaneCore/Log.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavdevice/version.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <mutex>

namespace quorvane {

QString RecordingFormat::avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ffmpeg().av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

void RecordingFormat::registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Loaded on first use: the devices library brings some sixty more libraries (players,
    // filters, speech) that every start of the app would otherwise map and relocate.
    constexpr const char *library = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto registerAll = handle ? reinterpret_cast<decltype(&avdevice_register_all)>(
                                    dlsym(handle, "avdevice_register_all"))
                              : nullptr;
    if (registerAll)
      registerAll();
    else
      qCWarning(logCapture).noquote() << "Screen and sound capture are unavailable:" << dlerror();
    // The encoders' statistics and the devices' notices are of no use to anyone here.
    if (ffmpeg().av_log_get_level() > AV_LOG_ERROR)
      ffmpeg().av_log_set_level(AV_LOG_ERROR);
  });
}

} // namespace quorvane
