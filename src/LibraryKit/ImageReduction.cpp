#include "ImageReduction.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::ImageReduction {

namespace {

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

// x / d for the column sums (at most 255 * d), as a multiply and a shift: a division per byte
// cost more than the rest of the row. With L = ceil(log2 d), s = 8 + 2L and m = ceil(2^s / d),
// m * d - 2^s < d <= 2^L, so x * m / 2^s is x / d plus less than 1 / d while x < 2^(8 + L); and
// x * m < 2^(17 + 2L) fits in 64 bits up to L = 23. Taller pictures divide.
class ExactDivision {
public:
  explicit ExactDivision(quint32 d) : d_(d) {
    const int bits = d > 1 ? std::bit_width(d - 1) : 0; // L
    if (bits <= 23) {
      shift_ = 8 + 2 * bits;
      m_ = ((quint64(1) << shift_) + d - 1) / d;
    }
  }
  quint32 operator()(quint32 x) const noexcept {
    return m_ ? quint32((quint64(x) * m_) >> shift_) : x / d_;
  }

private:
  quint32 d_;
  quint64 m_ = 0;
  int shift_ = 0;
};

bool averageable(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

void AreaAverage::add(const uchar *row) noexcept {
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

void AreaAverage::weighPlain() noexcept {
  if (plainRows_ == 0)
    return;
  addPlainWeighted(sums_.data(), plain_.data(), quint32(outHeight_), bytes_);
  plainRows_ = 0;
}

void AreaAverage::emitRow() noexcept {
  if (outY_ >= outHeight_)
    return;
  const ExactDivision byHeight{quint32(inHeight_)};
  for (int i = 0; i < bytes_; ++i)
    column_[size_t(i)] = uchar(byHeight(sums_[size_t(i)]));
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

void StreamedReduction::addRow(const quint32 *row) noexcept {
  average_.add(reinterpret_cast<const uchar *>(row));
  if (y_ % 2 == 1)
    halveRow(even_, row, reinterpret_cast<quint32 *>(half_.scanLine(y_ / 2)), width_);
  even_ = row;
  ++y_;
}

void StreamedReduction::finish() noexcept {
  if (y_ == height_ && height_ % 2 == 1)
    halveRow(even_, even_, reinterpret_cast<quint32 *>(half_.scanLine(height_ / 2)), width_);
}

QImage areaAverage(const QImage &full, QSize target) {
  AreaAverage average(full.size(), target, full.format());
  if (average.isNull())
    return {};
  for (int y = 0; y < full.height(); ++y)
    average.add(full.constScanLine(y));
  return average.take();
}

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

} // namespace quorvane::ImageReduction
