#pragma once

// The plain tool's cost of the same pages: each decoded by libpng (with zlib) row by row into
// one row's memory, nothing else, on one core. What an import must at least read of a page is
// its pixels, so this is the yardstick of the burst's CPU time.

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <vector>

#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace quorvane::bench {

inline double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds to decode every file on this thread, held to `core` (when not negative) for the
// time; -1 when a file is not a PNG libpng reads.
inline double libpngDecodeSeconds(const QStringList &paths, int core) {
  cpu_set_t before;
  const bool pinned =
      core >= 0 && pthread_getaffinity_np(pthread_self(), sizeof before, &before) == 0;
  if (pinned) {
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(core, &only);
    pthread_setaffinity_np(pthread_self(), sizeof only, &only);
  }
  double total = 0;
  bool failed = false;
  // Made before the decoder's error jump point, which it must outlive.
  std::vector<png_byte> row;
  for (const QString &path : paths) {
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
      failed = true;
      break;
    }
    const double began = threadCpuSeconds();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_read_struct(&png, &info, nullptr);
      std::fclose(file);
      failed = true;
      break;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    total += threadCpuSeconds() - began;
    std::fclose(file);
  }
  if (pinned)
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
  return failed ? -1 : total;
}

} // namespace quorvane::bench
