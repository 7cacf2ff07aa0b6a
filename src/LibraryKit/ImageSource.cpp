#include "ImageSource.h"

#include "DecodeBudget.h"
#include "PngRowReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

#include <libheif/heif.h>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

QByteArray headOf(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.read(64);
}

bool looksLikeHeif(const QByteArray &head) {
  if (head.size() < 12)
    return false;
  return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                             int(head.size())) == heif_filetype_yes_supported;
}

bool looksLikeHeif(const QString &path) {
  return looksLikeHeif(headOf(path));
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

// The per-row loops below are written with SSE2 (every x86-64 has it) where the optimiser
// leaves them scalar once inlined; each gives exactly what its plain loop gives.

// sum[i] += weight * bytes[i].
void addWeighted(quint32 *__restrict sum, const uchar *__restrict bytes, quint32 weight,
                 int count) {
  int i = 0;
#if defined(__SSE2__)
  if (weight <= 0xffff) {
    // 16-bit halves of each 32-bit product.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight));
    for (; i + 16 <= count; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
      for (int half = 0; half < 2; ++half) {
        const __m128i wide = half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
        const __m128i low = _mm_mullo_epi16(wide, w);
        const __m128i high = _mm_mulhi_epu16(wide, w);
        auto *at = reinterpret_cast<__m128i *>(sum + i + 8 * half);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), _mm_unpacklo_epi16(low, high)));
        _mm_storeu_si128(at + 1,
                         _mm_add_epi32(_mm_loadu_si128(at + 1), _mm_unpackhi_epi16(low, high)));
      }
    }
  }
#endif
  for (; i < count; ++i)
    sum[i] += weight * bytes[i];
}

// sum[i] += bytes[i] in 16-bit lanes, half the width of the weighted sums and without products.
void addPlain(quint16 *__restrict sum, const uchar *__restrict bytes, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    auto *at = reinterpret_cast<__m128i *>(sum + i);
    _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_unpacklo_epi8(v, zero)));
    _mm_storeu_si128(at + 1, _mm_add_epi16(_mm_loadu_si128(at + 1), _mm_unpackhi_epi8(v, zero)));
  }
#endif
  for (; i < count; ++i)
    sum[i] = quint16(sum[i] + bytes[i]);
}

// sum[i] += weight * plain[i] for a weight below 65536, emptying `plain`.
void addPlainWeighted(quint32 *__restrict sum, quint16 *__restrict plain, quint32 weight,
                      int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi16(short(weight));
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(plain + i));
    const __m128i low = _mm_mullo_epi16(v, w);
    const __m128i high = _mm_mulhi_epu16(v, w);
    auto *at = reinterpret_cast<__m128i *>(sum + i);
    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), _mm_unpacklo_epi16(low, high)));
    _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), _mm_unpackhi_epi16(low, high)));
  }
#endif
  for (; i < count; ++i)
    sum[i] += weight * plain[i];
  std::fill_n(plain, count, quint16(0));
}

// What the reader's reduced decode of an 8-bit RGB or RGBA PNG gives, made from the rows of the
// fully decoded image as they come: each byte of an output pixel is the area-weighted mean of the
// input bytes it covers, unpremultiplied, averaged down the rows first and then across, each step
// rounding down. Every input row weighs outHeight in all, given to the output rows it covers.
// Most rows give it all to one output row: those are summed as they are and weighed once, which
// is the same sum.
class AreaAverage {
public:
  AreaAverage(QSize full, QSize target, QImage::Format format)
      : inWidth_(full.width()), inHeight_(full.height()), outWidth_(target.width()),
        outHeight_(target.height()), bytes_(4 * full.width()), out_(target, format),
        sums_(size_t(bytes_), 0), plain_(size_t(bytes_), 0), column_(size_t(bytes_), 0),
        remaining_(full.height()) {}
  bool isNull() const { return out_.isNull(); }

  void add(const uchar *row) noexcept {
    const int given = std::min(outHeight_, remaining_);
    if (given == outHeight_ && outHeight_ <= 0xffff) {
      addPlain(plain_.data(), row, bytes_);
      // 257 rows of 255 fill the 16-bit lanes.
      if (++plainRows_ == 257)
        weighPlain();
    } else {
      addWeighted(sums_.data(), row, quint32(given), bytes_);
    }
    remaining_ -= given;
    if (remaining_ > 0)
      return;
    weighPlain();
    emitRow();
    remaining_ = inHeight_;
    if (const int left = outHeight_ - given; left > 0 && outY_ < outHeight_) {
      addWeighted(sums_.data(), row, quint32(left), bytes_);
      remaining_ -= left;
    }
  }
  QImage take() { return std::move(out_); }

private:
  void weighPlain() noexcept {
    if (plainRows_ == 0)
      return;
    addPlainWeighted(sums_.data(), plain_.data(), quint32(outHeight_), bytes_);
    plainRows_ = 0;
  }

  void emitRow() noexcept {
    if (outY_ >= outHeight_)
      return;
    for (int i = 0; i < bytes_; ++i)
      column_[size_t(i)] = uchar(sums_[size_t(i)] / quint32(inHeight_));
    std::fill(sums_.begin(), sums_.end(), 0u);

    uchar *row = out_.scanLine(outY_++);
    int x = 0;
    int left = outWidth_; // weight of pixel x not yet given to an output pixel
    for (int ox = 0; ox < outWidth_; ++ox) {
      quint32 channel[4];
      for (int c = 0; c < 4; ++c)
        channel[c] = quint32(left) * column_[size_t(4 * x + c)];
      int wanted = inWidth_ - left;
      while (wanted > 0 && x + 1 < inWidth_) {
        ++x;
        const quint32 weight = quint32(std::min(outWidth_, wanted));
        for (int c = 0; c < 4; ++c)
          channel[c] += weight * column_[size_t(4 * x + c)];
        wanted -= outWidth_;
      }
      left = -wanted;
      for (int c = 0; c < 4; ++c)
        row[4 * ox + c] = uchar(channel[c] / quint32(inWidth_));
    }
  }

  int inWidth_, inHeight_, outWidth_, outHeight_, bytes_;
  QImage out_;
  std::vector<quint32> sums_;
  std::vector<quint16> plain_; // rows of full weight, not yet weighed into sums_
  int plainRows_ = 0;
  std::vector<uchar> column_;
  int remaining_; // weight the current output row still needs
  int outY_ = 0;
};

QImage readerAreaAverage(const QImage &full, QSize target) {
  AreaAverage average(full.size(), target, full.format());
  if (average.isNull())
    return {};
  for (int y = 0; y < full.height(); ++y)
    average.add(full.constScanLine(y));
  return average.take();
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
      return readerAreaAverage(full, target);
    }
  }
  return full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One 2 × 2 block averaged into one pixel, two channels at a time in 16-bit lanes: four 8-bit
// values cannot overflow them.
inline quint32 blockAverage(quint32 a, quint32 b, quint32 c, quint32 d) noexcept {
  const quint32 even =
      0x00020002 + (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF);
  const quint32 odd = 0x00020002 + ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) +
                      ((c >> 8) & 0x00FF00FF) + ((d >> 8) & 0x00FF00FF);
  return ((even >> 2) & 0x00FF00FF) | (((odd >> 2) & 0x00FF00FF) << 8);
}

#if defined(__SSE2__)
// Two output pixels from four columns of the two rows, in 16-bit lanes: what blockAverage gives.
inline __m128i halvedPair(const quint32 *top, const quint32 *bottom) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom));
  const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
  // Columns 0 and 2 beside columns 1 and 3.
  const __m128i sum =
      _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}
#endif

// One output row of halved(): each 2 × 2 block of the two rows averaged into one pixel (the
// last column stands in for a missing neighbour).
void halveRow(const quint32 *__restrict top, const quint32 *__restrict bottom,
              quint32 *__restrict row, int inWidth) noexcept {
  const int pairs = inWidth / 2;
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= pairs; x += 4) {
    const __m128i left = halvedPair(top + 2 * x, bottom + 2 * x);
    const __m128i right = halvedPair(top + 2 * x + 4, bottom + 2 * x + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), _mm_packus_epi16(left, right));
  }
#endif
  for (; x < pairs; ++x)
    row[x] = blockAverage(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
  if (inWidth % 2 == 1) {
    const int last = inWidth - 1;
    row[pairs] = blockAverage(top[last], top[last], bottom[last], bottom[last]);
  }
}

// Each 2 × 2 block of an opaque or premultiplied 32-bit image averaged into one pixel (the last
// row and column stand in for missing neighbours). A smooth scale after it reads a quarter of
// the pixels and looks the same, since it averages whole areas anyway.
QImage halved(const QImage &image) {
  const int height = (image.height() + 1) / 2;
  QImage out((image.width() + 1) / 2, height, image.format());
  if (out.isNull())
    return image;
  const int lastY = image.height() - 1;
  for (int y = 0; y < height; ++y)
    halveRow(reinterpret_cast<const quint32 *>(image.constScanLine(2 * y)),
             reinterpret_cast<const quint32 *>(image.constScanLine(std::min(2 * y + 1, lastY))),
             reinterpret_cast<quint32 *>(out.scanLine(y)), image.width());
  return out;
}

bool averageable(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Halving pays while it leaves at least twice the target.
bool worthHalving(QSize size, QSize target) {
  return std::max(size.width(), size.height()) / 2 >= 2 * std::max(target.width(), target.height());
}

// The thumbnail of a fully decoded image: halved while that leaves at least twice the target,
// then scaled smoothly. An image with unpremultiplied alpha is scaled in one step as it always
// was (halving would move its sharp edges by a few levels), premultiplied in place first rather
// than in a copy the scale would make.
QImage scaledToTarget(QImage image, QSize target) {
  if (target == image.size())
    return image;
  if (image.format() == QImage::Format_ARGB32) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  while (averageable(image.format()) && worthHalving(image.size(), target))
    image = halved(image);
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The halved image and the hash's image of an opaque picture, made from its rows as they arrive:
// the same pixels halved() and readerAreaAverage() give from the whole image, without ever
// holding it. The hash's image has the format a whole decode has (ARGB32 for a file with an
// alpha channel, whose pixels are all opaque here).
class StreamedReduction {
public:
  StreamedReduction(QSize full, QSize hashTarget, QImage::Format hashFormat)
      : width_(full.width()), height_(full.height()),
        half_((full.width() + 1) / 2, (full.height() + 1) / 2, QImage::Format_RGB32),
        average_(full, hashTarget, hashFormat) {}
  bool isNull() const { return half_.isNull() || average_.isNull(); }

  // Takes the next row of opaque 32-bit pixels; the one before it must still be where it was
  // (the row reader keeps it for the next row's filter).
  void addRow(const quint32 *row) noexcept {
    average_.add(reinterpret_cast<const uchar *>(row));
    if (y_ % 2 == 1)
      halveRow(even_, row, reinterpret_cast<quint32 *>(half_.scanLine(y_ / 2)), width_);
    even_ = row;
    ++y_;
  }
  // An odd last row pairs with itself, as in halved().
  void finish() noexcept {
    if (y_ == height_ && height_ % 2 == 1)
      halveRow(even_, even_, reinterpret_cast<quint32 *>(half_.scanLine(height_ / 2)), width_);
  }
  QImage takeHalf() { return std::move(half_); }
  QImage takeHashImage() { return average_.take(); }

private:
  int width_, height_;
  int y_ = 0;
  QImage half_;
  AreaAverage average_;
  const quint32 *even_ = nullptr; // the row before, while it is kept
};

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
  StreamedReduction reduction(stored, fitWithin(stored, hashSourceSize),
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
  QImage thumbnail = scaledToTarget(reduction.takeHalf(), target);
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
  AreaAverage average(stored, target, format);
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
  return scaledToTarget(std::move(image), target);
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
    if (looksLikeHeif(path)) {
      const auto header = readHeader(path);
      const DecodeBudget::Lease lease =
          DecodeBudget::shared().acquire(header ? DecodeBudget::estimateFor(header->size) : 0);
      return decodeHeif(path, maxPixelSize, applyOrientation);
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
            !layout->interlaced && worthHalving(stored, target)) {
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
