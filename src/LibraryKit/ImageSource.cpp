#include "ImageSource.h"

#include "DecodeBudget.h"
#include "HeifImage.h"
#include "ImageReduction.h"
#include "PngRowReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::ImageSource {

namespace {

bool withinLimit(QSize size) {
  return size.width() > 0 && size.height() > 0 &&
         qint64(size.width()) * qint64(size.height()) * 4 <= allocationLimitBytes;
}

void initialiseExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

QByteArray headOf(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.read(64);
}

std::optional<QString> originalDateText(const Exiv2::ExifData &exif) {
  const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
  if (it == exif.end())
    return std::nullopt;
  return QString::fromStdString(it->toString());
}

// Identity of one version of a file: a changed or replaced file gets a new key.
struct FileKey {
  QString path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  qint64 modifiedNs = 0;
  bool operator==(const FileKey &) const = default;
};

std::optional<FileKey> keyOf(const QString &path) {
  struct stat info;
  if (::stat(QFile::encodeName(path).constData(), &info) != 0)
    return std::nullopt;
  return FileKey{QFileInfo(path).absoluteFilePath(), info.st_dev, info.st_ino, info.st_size,
                 qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A few hash images of files whose thumbnails were just made; each is used once.
class HashSourceCache {
public:
  void put(const FileKey &key, const QImage &image) {
    QMutexLocker lock(&mutex_);
    std::erase_if(entries_, [&](const auto &entry) { return entry.first.path == key.path; });
    entries_.emplace_back(key, image);
    while (entries_.size() > kCapacity)
      entries_.pop_front();
  }
  std::optional<QImage> take(const FileKey &key) {
    QMutexLocker lock(&mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first.path == key.path) {
        std::optional<QImage> image;
        if (it->first == key)
          image = it->second;
        entries_.erase(it);
        return image;
      }
    }
    return std::nullopt;
  }

private:
  static constexpr size_t kCapacity = 16;
  QMutex mutex_;
  std::deque<std::pair<FileKey, QImage>> entries_;
};

HashSourceCache &hashSources() {
  static HashSourceCache cache;
  return cache;
}

// The header facts that decide how the reader makes a reduced image of a PNG.
struct PngLayout {
  int bitDepth = 0;
  int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool interlaced = false;
};

// The signature, then IHDR, which is always the first chunk.
std::optional<PngLayout> pngLayout(const QByteArray &head) {
  static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
  if (head.size() < 29 || !head.startsWith(QByteArrayView(signature, 8)) ||
      QByteArrayView(head).sliced(12, 4) != "IHDR")
    return std::nullopt;
  return PngLayout{quint8(head[24]), quint8(head[25]), head[28] != 0};
}

// The difference hash's image of a fully decoded PNG, exactly as the reader's own decode at that
// size makes it (decodeScaled): 8-bit RGB and RGBA it averages while reading, every other kind it
// decodes whole and scales smoothly. Absent for 8-bit grey with alpha, which is rare enough to
// decode again.
std::optional<QImage> hashSourceOf(const QImage &full, const PngLayout &layout) {
  const QSize target = fitWithin(full.size(), hashSourceSize);
  if (target == full.size())
    return full;
  if (layout.bitDepth == 8 && !layout.interlaced) {
    if (layout.colourType == 4)
      return std::nullopt;
    if (layout.colourType == 2 || layout.colourType == 6) {
      if (full.format() != QImage::Format_RGB32 && full.format() != QImage::Format_ARGB32)
        return std::nullopt;
      return ImageReduction::areaAverage(full, target);
    }
  }
  return full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Hands each of the picture's rows to `take`; false when one cannot be read.
template <typename Take> bool eachRow(PngRowReader &rows, int height, Take &&take) {
  for (int y = 0; y < height; ++y) {
    const quint32 *row = rows.readRow();
    if (!row)
      return false;
    take(y, row);
  }
  return true;
}

// Whether every pixel of the row is opaque.
bool opaqueRow(const quint32 *row, int width) noexcept {
  quint32 all = 0xffffffffu;
  int x = 0;
#if defined(__SSE2__)
  __m128i lanes = _mm_set1_epi32(-1);
  for (; x + 4 <= width; x += 4)
    lanes = _mm_and_si128(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)));
  alignas(16) quint32 words[4];
  _mm_store_si128(reinterpret_cast<__m128i *>(words), lanes);
  all = words[0] & words[1] & words[2] & words[3];
#endif
  for (; x < width; ++x)
    all &= row[x];
  return (all >> 24) == 0xff;
}

// The thumbnail and the hash's image of a large plain PNG from one pass over its rows, holding a
// quarter of the picture at most; absent when the file is another kind, when a pixel is not
// opaque (Qt-based tools save screenshots as RGBA with every pixel opaque; a translucent picture
// is scaled whole, its edges as they always were) or when the pass fails (the whole decode then
// says why).
std::optional<std::pair<QImage, QImage>> streamedThumbnail(const QString &path, QSize stored,
                                                           QSize target) {
  const DecodeBudget::Lease lease = DecodeBudget::shared().acquire(
      DecodeBudget::estimateFor(QSize((stored.width() + 1) / 2, (stored.height() + 1) / 2)));
  PngRowReader rows;
  if (!rows.open(path, stored))
    return std::nullopt;
  const bool alpha = rows.hasAlpha();
  ImageReduction::StreamedReduction reduction(stored, fitWithin(stored, hashSourceSize),
                                              alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (reduction.isNull())
    return std::nullopt;
  for (int y = 0; y < stored.height(); ++y) {
    const quint32 *row = rows.readRow();
    if (!row || (alpha && !opaqueRow(row, stored.width())))
      return std::nullopt;
    reduction.addRow(row);
  }
  reduction.finish();
  QImage thumbnail = ImageReduction::scaledToTarget(reduction.takeHalf(), target);
  if (thumbnail.isNull())
    return std::nullopt;
  return std::pair{std::move(thumbnail), reduction.takeHashImage()};
}

// A plain PNG read by rows: whole, or area-averaged to the target as the PNG reader's own scaled
// decode does, the very same pixels in a third of its time and without the whole picture
// (RGB32, or ARGB32 with an alpha channel, as the reader gives); absent when the file is another
// kind or the pass fails (the reader then says why). The caller holds the decode's lease: it
// holds a picture of the target's size at most.
std::optional<QImage> rowDecoded(const QString &path, QSize stored, QSize target) {
  PngRowReader rows;
  if (!rows.open(path, stored))
    return std::nullopt;
  const QImage::Format format = rows.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const size_t rowBytes = size_t(stored.width()) * 4;
  if (target == stored) {
    QImage image(stored, format);
    if (image.isNull())
      return std::nullopt;
    const bool read = eachRow(rows, stored.height(), [&](int y, const quint32 *row) {
      std::memcpy(image.scanLine(y), row, rowBytes);
    });
    return read ? std::optional(std::move(image)) : std::nullopt;
  }
  ImageReduction::AreaAverage average(stored, target, format);
  if (average.isNull())
    return std::nullopt;
  if (!eachRow(rows, stored.height(),
               [&](int, const quint32 *row) { average.add(reinterpret_cast<const uchar *>(row)); }))
    return std::nullopt;
  return average.take();
}

} // namespace

QSize fitWithin(QSize size, int maxPixelSize) noexcept {
  const int longest = std::max(size.width(), size.height());
  if (maxPixelSize <= 0 || longest <= maxPixelSize)
    return size;
  const double scale = double(maxPixelSize) / double(longest);
  return {std::max(1, int(std::lround(size.width() * scale))),
          std::max(1, int(std::lround(size.height() * scale)))};
}

QImage thumbnailOf(QImage image, int maxPixelSize) {
  const QSize target = fitWithin(image.size(), maxPixelSize);
  return ImageReduction::scaledToTarget(std::move(image), target);
}

std::optional<Header> readHeader(const QString &path) noexcept {
  try {
    if (HeifImage::looksLikeHeif(headOf(path))) {
      const auto size = HeifImage::size(path);
      if (!size || !withinLimit(*size))
        return std::nullopt;
      return Header{*size, HeifImage::format(path), true};
    }
    QImageReader reader(path);
    if (!reader.canRead())
      return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || !withinLimit(size))
      return std::nullopt;
    return Header{size, QString::fromLatin1(reader.format()).toLower(), false};
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QImage> decodeScaled(const QString &path, int maxPixelSize,
                                   bool applyOrientation) noexcept {
  try {
    if (HeifImage::looksLikeHeif(headOf(path))) {
      const auto header = readHeader(path);
      const DecodeBudget::Lease lease =
          DecodeBudget::shared().acquire(header ? DecodeBudget::estimateFor(header->size) : 0);
      return HeifImage::decode(path, maxPixelSize, applyOrientation, &withinLimit);
    }

    QImageReader reader(path);
    reader.setAllocationLimit(allocationLimitMiB);
    reader.setAutoTransform(applyOrientation);
    if (!reader.canRead())
      return std::nullopt;
    const QSize stored = reader.size();
    if (!stored.isValid() || !withinLimit(stored))
      return std::nullopt;
    const QSize target = fitWithin(stored, maxPixelSize);
    if (reader.format() == "png" &&
        reader.transformation() == QImageIOHandler::TransformationNone) {
      const DecodeBudget::Lease lease =
          DecodeBudget::shared().acquire(DecodeBudget::estimateFor(target));
      if (auto image = rowDecoded(path, stored, target))
        return image;
    }
    qint64 estimate = DecodeBudget::estimateFor(stored);
    if (target != stored) {
      reader.setScaledSize(target);
      // A reader that scales while decoding (JPEG) never holds the full picture: at most
      // twice the target on each side.
      if (reader.supportsOption(QImageIOHandler::ScaledSize))
        estimate = std::min(estimate, DecodeBudget::estimateFor(target * 2));
    }
    const DecodeBudget::Lease lease = DecodeBudget::shared().acquire(estimate);
    QImage image = reader.read();
    if (image.isNull())
      return std::nullopt;
    return image;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QImage> decodeForThumbnail(const QString &path, int maxPixelSize) noexcept {
  try {
    const auto key = keyOf(path);
    const QByteArray head = key ? headOf(path) : QByteArray();
    const auto layout = pngLayout(head);
    if (key && layout) {
      QImageReader reader(path);
      reader.setAllocationLimit(allocationLimitMiB);
      reader.setAutoTransform(false);
      if (reader.canRead() && reader.format() == "png" &&
          reader.transformation() == QImageIOHandler::TransformationNone) {
        const QSize stored = reader.size();
        if (!stored.isValid() || !withinLimit(stored))
          return std::nullopt;
        // A large opaque picture is halved first anyway: halve it as its rows are read.
        const QSize target = fitWithin(stored, maxPixelSize);
        if (layout->bitDepth == 8 && (layout->colourType == 2 || layout->colourType == 6) &&
            !layout->interlaced && ImageReduction::worthHalving(stored, target)) {
          if (auto streamed = streamedThumbnail(path, stored, target)) {
            hashSources().put(*key, streamed->second);
            return std::move(streamed->first);
          }
        }
        const DecodeBudget::Lease lease =
            DecodeBudget::shared().acquire(DecodeBudget::estimateFor(stored));
        auto rows = rowDecoded(path, stored, stored);
        QImage full = rows ? std::move(*rows) : reader.read();
        if (full.isNull())
          return std::nullopt;
        if (auto hashSource = hashSourceOf(full, *layout))
          hashSources().put(*key, *hashSource);
        return thumbnailOf(std::move(full), maxPixelSize);
      }
    }
    return decodeScaled(path, maxPixelSize, true);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QImage> decodeForHash(const QString &path) noexcept {
  try {
    if (const auto key = keyOf(path)) {
      if (auto kept = hashSources().take(*key))
        return kept;
    }
    return decodeScaled(path, hashSourceSize, false);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QDateTime> parseExifDate(const QString &text) noexcept {
  QString cleaned = text;
  cleaned.remove(QChar(0));
  const QDateTime local =
      QDateTime::fromString(cleaned.trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  if (!local.isValid())
    return std::nullopt;
  return local.toUTC();
}

std::optional<QDateTime> exifOriginalDate(const QString &path, bool isHeif) noexcept {
  try {
    initialiseExiv2();
    std::optional<QString> text;
    if (isHeif) {
      const auto block = HeifImage::exifBlock(path);
      if (!block)
        return std::nullopt;
      Exiv2::ExifData exif;
      Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(block->constData()),
                                uint32_t(block->size()));
      text = originalDateText(exif);
    } else {
      // An absolute path keeps exiv2 from taking the name for a remote location.
      const std::string file = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
      auto image = Exiv2::ImageFactory::open(file, false);
      if (!image.get())
        return std::nullopt;
      image->readMetadata();
      text = originalDateText(image->exifData());
    }
    if (!text)
      return std::nullopt;
    return parseExifDate(*text);
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace quorvane::ImageSource
