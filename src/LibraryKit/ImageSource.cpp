#include "ImageSource.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

#include <libheif/heif.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace quorvane::ImageSource {

namespace {

bool withinLimit(QSize size) {
  return size.width() > 0 && size.height() > 0 &&
         qint64(size.width()) * qint64(size.height()) * 4 <= allocationLimitBytes;
}

void initialiseLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    heif_init(nullptr);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

struct HeifFile {
  heif_context *context = nullptr;
  heif_image_handle *handle = nullptr;
  ~HeifFile() {
    if (handle)
      heif_image_handle_release(handle);
    if (context)
      heif_context_free(context);
  }
};

bool looksLikeHeif(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = file.read(64);
  if (head.size() < 12)
    return false;
  return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                             int(head.size())) == heif_filetype_yes_supported;
}

QString heifFormat(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("heic");
  const QByteArray head = file.read(64);
  switch (heif_main_brand(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()))) {
  case heif_avif:
  case heif_avis:
    return QStringLiteral("avif");
  default:
    return QStringLiteral("heic");
  }
}

std::unique_ptr<HeifFile> openHeif(const QString &path) {
  initialiseLibraries();
  auto file = std::make_unique<HeifFile>();
  file->context = heif_context_alloc();
  if (!file->context)
    return nullptr;
  if (heif_context_read_from_file(file->context, QFile::encodeName(path).constData(), nullptr)
          .code != heif_error_Ok)
    return nullptr;
  if (heif_context_get_primary_image_handle(file->context, &file->handle).code != heif_error_Ok)
    return nullptr;
  return file;
}

std::optional<QImage> decodeHeif(const QString &path, int maxPixelSize, bool applyOrientation) {
  auto file = openHeif(path);
  if (!file)
    return std::nullopt;
  const QSize stored(heif_image_handle_get_width(file->handle),
                     heif_image_handle_get_height(file->handle));
  if (!withinLimit(stored))
    return std::nullopt;

  heif_decoding_options *options = heif_decoding_options_alloc();
  options->ignore_transformations = applyOrientation ? 0 : 1;
  heif_image *decoded = nullptr;
  const heif_error error = heif_decode_image(file->handle, &decoded, heif_colorspace_RGB,
                                             heif_chroma_interleaved_RGBA, options);
  heif_decoding_options_free(options);
  if (error.code != heif_error_Ok || !decoded)
    return std::nullopt;
  std::unique_ptr<heif_image, void (*)(const heif_image *)> guard(decoded, heif_image_release);

  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  const uint8_t *pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  if (!pixels || width <= 0 || height <= 0)
    return std::nullopt;
  const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
  const QSize target = fitWithin(view.size(), maxPixelSize);
  QImage result = target == view.size()
                      ? view.copy()
                      : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (result.isNull())
    return std::nullopt;
  return result;
}

std::optional<QByteArray> heifExifBlock(const QString &path) {
  auto file = openHeif(path);
  if (!file)
    return std::nullopt;
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(file->handle, "Exif", &id, 1) < 1)
    return std::nullopt;
  const size_t size = heif_image_handle_get_metadata_size(file->handle, id);
  if (size < 4 || size > 16 * 1024 * 1024)
    return std::nullopt;
  QByteArray data(qsizetype(size), Qt::Uninitialized);
  if (heif_image_handle_get_metadata(file->handle, id, data.data()).code != heif_error_Ok)
    return std::nullopt;
  // The block starts with the big-endian offset of the TIFF header after these four bytes.
  const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
  const quint32 offset = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) |
                         (quint32(bytes[2]) << 8) | quint32(bytes[3]);
  if (offset > size - 4)
    return std::nullopt;
  return data.mid(4 + qsizetype(offset));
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

QImage scaledToFit(const QImage &image, int maxPixelSize) {
  const QSize target = fitWithin(image.size(), maxPixelSize);
  return target == image.size()
             ? image
             : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Each 2 × 2 block of an opaque or premultiplied 32-bit image averaged into one pixel (the last
// row and column stand in for missing neighbours). A smooth scale after it reads a quarter of
// the pixels and looks the same, since it averages whole areas anyway.
QImage halved(const QImage &image) {
  const int width = (image.width() + 1) / 2;
  const int height = (image.height() + 1) / 2;
  QImage out(width, height, image.format());
  if (out.isNull())
    return image;
  const int lastX = image.width() - 1;
  const int lastY = image.height() - 1;
  for (int y = 0; y < height; ++y) {
    const auto *top = reinterpret_cast<const quint32 *>(image.constScanLine(2 * y));
    const auto *bottom =
        reinterpret_cast<const quint32 *>(image.constScanLine(std::min(2 * y + 1, lastY)));
    auto *row = reinterpret_cast<quint32 *>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int left = 2 * x;
      const int right = std::min(left + 1, lastX);
      const quint32 pixels[4] = {top[left], top[right], bottom[left], bottom[right]};
      // Two channels at a time in 16-bit lanes: four 8-bit values cannot overflow them.
      quint32 even = 0x00020002, odd = 0x00020002;
      for (const quint32 pixel : pixels) {
        even += pixel & 0x00FF00FF;
        odd += (pixel >> 8) & 0x00FF00FF;
      }
      row[x] = ((even >> 2) & 0x00FF00FF) | (((odd >> 2) & 0x00FF00FF) << 8);
    }
  }
  return out;
}

// The thumbnail of a fully decoded image: halved while that leaves at least twice the target,
// then scaled smoothly.
QImage thumbnailOf(QImage image, int maxPixelSize) {
  const QSize target = fitWithin(image.size(), maxPixelSize);
  if (target == image.size())
    return image;
  const bool averageable = image.format() == QImage::Format_RGB32 ||
                           image.format() == QImage::Format_ARGB32_Premultiplied;
  while (averageable && std::max(image.width(), image.height()) / 2 >=
                            2 * std::max(target.width(), target.height()))
    image = halved(image);
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

std::optional<Header> readHeader(const QString &path) noexcept {
  try {
    if (looksLikeHeif(path)) {
      auto file = openHeif(path);
      if (!file)
        return std::nullopt;
      const QSize size(heif_image_handle_get_width(file->handle),
                       heif_image_handle_get_height(file->handle));
      if (!withinLimit(size))
        return std::nullopt;
      return Header{size, heifFormat(path), true};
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
    if (looksLikeHeif(path))
      return decodeHeif(path, maxPixelSize, applyOrientation);

    QImageReader reader(path);
    reader.setAllocationLimit(allocationLimitMiB);
    reader.setAutoTransform(applyOrientation);
    if (!reader.canRead())
      return std::nullopt;
    const QSize stored = reader.size();
    if (!stored.isValid() || !withinLimit(stored))
      return std::nullopt;
    const QSize target = fitWithin(stored, maxPixelSize);
    if (target != stored)
      reader.setScaledSize(target);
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
    if (key && !looksLikeHeif(path)) {
      QImageReader reader(path);
      reader.setAllocationLimit(allocationLimitMiB);
      reader.setAutoTransform(false);
      if (reader.canRead() && reader.format() == "png" &&
          reader.transformation() == QImageIOHandler::TransformationNone) {
        const QSize stored = reader.size();
        if (!stored.isValid() || !withinLimit(stored))
          return std::nullopt;
        const QImage full = reader.read();
        if (full.isNull())
          return std::nullopt;
        // The same steps as the reader's own scaled decode of a PNG: full decode, then a
        // smooth scale, so the hash comes out identical either way.
        // (The reader scales images with alpha differently; those are decoded again.)
        if (!full.hasAlphaChannel())
          hashSources().put(*key, scaledToFit(full, hashSourceSize));
        return thumbnailOf(full, maxPixelSize);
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
    initialiseLibraries();
    std::optional<QString> text;
    if (isHeif) {
      const auto block = heifExifBlock(path);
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
