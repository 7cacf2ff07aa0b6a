#include "MediaLibraries.h"

#include "QuorvaneCore/Log.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <type_traits>
#include <vector>

namespace quorvane {

namespace {

// What a function does when FFmpeg could not be opened: fail as FFmpeg itself fails.
template <typename F> struct Unavailable;
template <typename R, typename... A> struct Unavailable<R (*)(A...)> {
  static R call(A...) {
    if constexpr (std::is_same_v<R, int>)
      return AVERROR(ENOSYS);
    else if constexpr (!std::is_void_v<R>)
      return R{};
  }
};

constexpr const char *defaultNames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

} // namespace

MediaLibraries MediaLibraries::open(const std::vector<const char *> &names) {
  MediaLibraries table;
  // Each library stays open for the life of the process; the ones it needs come with it.
  std::vector<void *> handles;
  for (const char *name : names) {
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      table.loadError = QString::fromLocal8Bit(dlerror());
      break;
    }
    handles.push_back(handle);
  }
  const auto find = [&](const char *name) -> void * {
    for (void *handle : handles)
      if (void *symbol = dlsym(handle, name))
        return symbol;
    if (table.loadError.isEmpty())
      table.loadError =
          QStringLiteral("%1 is missing from FFmpeg's libraries").arg(QString::fromLatin1(name));
    return nullptr;
  };
  if (table.loadError.isEmpty()) {
#define QUORVANE_FFMPEG_FIND(name) table.name = reinterpret_cast<decltype(table.name)>(find(#name));
    QUORVANE_FFMPEG_FUNCTIONS(QUORVANE_FFMPEG_FIND)
#undef QUORVANE_FFMPEG_FIND
  }
  if (!table.loadError.isEmpty()) {
#define QUORVANE_FFMPEG_STUB(name) table.name = &Unavailable<decltype(table.name)>::call;
    QUORVANE_FFMPEG_FUNCTIONS(QUORVANE_FFMPEG_STUB)
#undef QUORVANE_FFMPEG_STUB
  }
  return table;
}

const MediaLibraries &ffmpeg() {
  static const MediaLibraries libraries = [] {
    MediaLibraries opened =
        MediaLibraries::open({std::begin(defaultNames), std::end(defaultNames)});
    if (!opened.loadError.isEmpty())
      qCWarning(logImport).noquote()
          << "Movies and screen recording are unavailable:" << opened.loadError;
    return opened;
  }();
  return libraries;
}

} // namespace quorvane
