// Where an import's CPU time goes, step by step, on one core: the same real-looking 2880x1800
// screens as the burst (RealScreen.h, RGB and RGBA), each hashed, copied into a library and
// checked, thumbnailed (one pass over its rows, then the JPEG) and hashed for likeness, as the
// import pipeline does on its pool; beside a plain libpng decode of the same files
// (PlainDecode.h). CPU time of this thread, the median per file over the files.
//   bench_import_steps [--files N] [--data DIR] [--core C] [--repeat R]
// --data keeps the pages between runs; --core pins this thread (default 0); --repeat goes over
// the files R times (default 1), for a profiler.

#include "BurstPages.h"
#include "PlainDecode.h"

#include "LibraryKit/FileHasher.h"
#include "LibraryKit/LibraryStore.h"
#include "LibraryKit/PerceptualHash.h"
#include "LibraryKit/ThumbnailGenerator.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2] * 1000;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication app(argc, argv);
  int files = 40, core = 0, repeat = 1;
  QString data;
  const QStringList arguments = app.arguments();
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--files"))
      files = arguments[++i].toInt();
    else if (arguments[i] == QLatin1String("--data"))
      data = arguments[++i];
    else if (arguments[i] == QLatin1String("--core"))
      core = arguments[++i].toInt();
    else if (arguments[i] == QLatin1String("--repeat"))
      repeat = std::max(1, arguments[++i].toInt());
  }
  QTemporaryDir made;
  if (data.isEmpty())
    data = made.filePath(QStringLiteral("pages"));
  QTemporaryDir libraryFolder;
  const LibraryStore library(libraryFolder.path());

  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(core, &only);
  pthread_setaffinity_np(pthread_self(), sizeof only, &only);
  std::printf("%d files a kind, on core %d; CPU ms per file (median)\n", files, core);
  std::printf("%-18s %8s %8s %8s %8s %8s %8s %8s\n", "pages", "KB", "hash", "copy", "thumb",
              "likeness", "all", "libpng");
  for (const auto &[name, kind] :
       {std::pair{"RGB", PageKind::screenRgb}, std::pair{"RGBA", PageKind::screenRgba}}) {
    const QStringList paths =
        burstPages(data + QLatin1Char('/') + QString::fromLatin1(name).toLower(), kind, files);
    if (paths.contains(QString()))
      return 1;
    std::vector<double> hash, copy, thumb, likeness, all, plain;
    for (int round = 0; round < repeat; ++round) {
      for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        const auto timed = [](std::vector<double> &into, const std::function<void()> &step) {
          const double began = threadCpuSeconds();
          step();
          into.push_back(threadCpuSeconds() - began);
        };
        const double began = threadCpuSeconds();
        QString sha;
        timed(hash, [&] { sha = FileHasher::sha256(path); });
        const QString managed = QStringLiteral("Originals/%1-%2.png").arg(round).arg(i);
        timed(copy, [&] { library.copyInVerified(path, managed, sha); });
        const QString original = library.absoluteURL(managed);
        const QString thumbnail = libraryFolder.filePath(QStringLiteral("t-%1.jpg").arg(i));
        timed(thumb, [&] { ThumbnailGenerator::generate(original, thumbnail, 512); });
        timed(likeness, [&] { PerceptualHash::dHash(original); });
        all.push_back(threadCpuSeconds() - began);
        plain.push_back(libpngDecodeSeconds({path}, -1));
        QFile::remove(original);
      }
    }
    std::printf("%-18s %8lld %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", name,
                totalBytes(paths) / qMax(1, files) / 1024, medianMs(hash), medianMs(copy),
                medianMs(thumb), medianMs(likeness), medianMs(all), medianMs(plain));
  }
  return 0;
}
