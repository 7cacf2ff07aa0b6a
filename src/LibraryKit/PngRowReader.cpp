#include "PngRowReader.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quorvane {

namespace {

constexpr uchar signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr qint64 inputPiece = 64 * 1024;
// Rows inflated at once: 256 KB was the fastest on 2880x1800 screens (64 KB and 1 MB were slower).
constexpr size_t stripBytes = 256 * 1024;
constexpr int widest = 1 << 20;

quint32 bigEndian(const uchar *bytes) {
  return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

bool isType(const char type[4], const char *name) {
  return std::memcmp(type, name, 4) == 0;
}

// Four bytes added or averaged lane by lane inside one word, no carry crossing lanes.
quint32 addLanes(quint32 a, quint32 b) {
  return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}
quint32 averageLanes(quint32 a, quint32 b) {
  return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

// Paeth's predictor needs the pixel to the left, already unfiltered, so the row is a chain of
// pixels, each worked on in four 16-bit lanes at once; what does not depend on the left pixel is
// off that chain.
#if defined(__SSE2__)
// One pixel's predictor from its neighbours, widened to 16-bit lanes, with the instructions of
// the baseline (SSE2) or of SSE4.1; the latter has one-instruction magnitudes and blends.
#define QUORVANE_PAETH_ROW(magnitude, blend)                                                       \
  const __m128i zero = _mm_setzero_si128();                                                        \
  quint32 leftWord = 0, upperLeftWord = 0;                                                         \
  for (int x = 0; x < width; ++x) {                                                                \
    const quint32 upWord = above[x];                                                               \
    if (upWord == upperLeftWord) {                                                                 \
      /* Under a flat stretch the predictor is the left pixel: a short chain. */                   \
      leftWord = addLanes(row[x], leftWord);                                                       \
    } else {                                                                                       \
      const __m128i left = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(leftWord)), zero);              \
      const __m128i up = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(upWord)), zero);                  \
      const __m128i upperLeft = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(upperLeftWord)), zero);    \
      const __m128i upStep = _mm_sub_epi16(up, upperLeft);                                         \
      const __m128i leftStep = _mm_sub_epi16(left, upperLeft);                                     \
      const __m128i distLeft = magnitude(upStep);                                                  \
      const __m128i distUp = magnitude(leftStep);                                                  \
      const __m128i distCorner = magnitude(_mm_add_epi16(upStep, leftStep));                       \
      const __m128i upOrCorner = blend(_mm_cmpgt_epi16(distUp, distCorner), upperLeft, up);        \
      const __m128i notLeft = _mm_cmpgt_epi16(distLeft, _mm_min_epi16(distUp, distCorner));        \
      const __m128i predictor = _mm_packus_epi16(blend(notLeft, upOrCorner, left), zero);          \
      leftWord = addLanes(row[x], quint32(_mm_cvtsi128_si32(predictor)));                          \
    }                                                                                              \
    row[x] = leftWord;                                                                             \
    upperLeftWord = upWord;                                                                        \
  }

inline __m128i magnitudeSse2(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}
inline __m128i blendSse2(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
void unfilterPaethSse2(quint32 *__restrict row, const quint32 *__restrict above, int width) {
  QUORVANE_PAETH_ROW(magnitudeSse2, blendSse2)
}

#pragma GCC push_options
#pragma GCC target("sse4.1")
inline __m128i blendSse41(__m128i mask, __m128i yes, __m128i no) {
  return _mm_blendv_epi8(no, yes, mask);
}
void unfilterPaethSse41(quint32 *__restrict row, const quint32 *__restrict above, int width) {
  QUORVANE_PAETH_ROW(_mm_abs_epi16, blendSse41)
}
#pragma GCC pop_options
#undef QUORVANE_PAETH_ROW

void unfilterPaeth(quint32 *row, const quint32 *above, int width) {
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  if (sse41)
    unfilterPaethSse41(row, above, width);
  else
    unfilterPaethSse2(row, above, width);
}
#else
void unfilterPaeth(quint32 *row, const quint32 *above, int width) {
  quint32 left = 0, upperLeft = 0;
  for (int x = 0; x < width; ++x) {
    quint32 predictor = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = int(left >> shift & 0xff), b = int(above[x] >> shift & 0xff),
                c = int(upperLeft >> shift & 0xff);
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      predictor |= quint32(p) << shift;
    }
    row[x] = addLanes(row[x], predictor);
    left = row[x];
    upperLeft = above[x];
  }
}
#endif

// The stored red, green, blue bytes as RGB32 words; the fourth byte is left zero.
void toRgb32Plain(const uchar *__restrict rgb, quint32 *__restrict row, int from, int width) {
  for (int x = from; x < width; ++x)
    row[x] = quint32(rgb[3 * x]) << 16 | quint32(rgb[3 * x + 1]) << 8 | rgb[3 * x + 2];
}
// The stored red, green, blue, alpha bytes as ARGB32 words.
void toArgb32Plain(const uchar *__restrict rgba, quint32 *__restrict row, int from, int width) {
  for (int x = from; x < width; ++x)
    row[x] = quint32(rgba[4 * x + 3]) << 24 | quint32(rgba[4 * x]) << 16 |
             quint32(rgba[4 * x + 1]) << 8 | rgba[4 * x + 2];
}
#if defined(__SSE2__)
#pragma GCC push_options
#pragma GCC target("ssse3")
void toRgb32Ssse3(const uchar *__restrict rgb, quint32 *__restrict row, int width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  int x = 0;
  // Four pixels a step, from sixteen bytes read, so the last step stops short of the row's end.
  for (; 3 * x + 16 <= 3 * width; x += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rgb + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), _mm_shuffle_epi8(bytes, order));
  }
  toRgb32Plain(rgb, row, x, width);
}
void toArgb32Ssse3(const uchar *__restrict rgba, quint32 *__restrict row, int width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rgba + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), _mm_shuffle_epi8(bytes, order));
  }
  toArgb32Plain(rgba, row, x, width);
}
#pragma GCC pop_options
#endif
void toRgb32(const uchar *rgb, quint32 *row, int width) {
#if defined(__SSE2__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3)
    return toRgb32Ssse3(rgb, row, width);
#endif
  toRgb32Plain(rgb, row, 0, width);
}
void toArgb32(const uchar *rgba, quint32 *row, int width) {
#if defined(__SSE2__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3)
    return toArgb32Ssse3(rgba, row, width);
#endif
  toArgb32Plain(rgba, row, 0, width);
}

// The filters most rows of screenshots use, four pixels a step where SSE2 is there (the
// optimiser leaves them scalar); byte-wise additions are what addLanes does.
void unfilterUp(quint32 *__restrict row, const quint32 *__restrict above, int width) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= width; x += 4) {
    auto *at = reinterpret_cast<__m128i *>(row + x);
    _mm_storeu_si128(at,
                     _mm_add_epi8(_mm_loadu_si128(at),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i *>(above + x))));
  }
#endif
  for (; x < width; ++x)
    row[x] = addLanes(row[x], above[x]);
}
void unfilterSub(quint32 *row, int width) {
  int x = 1;
#if defined(__SSE2__)
  // Running sums of four pixels: each adds its left neighbours, then the pixel before them.
  __m128i before = _mm_cvtsi32_si128(int(row[0]));
  for (; x + 4 <= width; x += 4) {
    auto *at = reinterpret_cast<__m128i *>(row + x);
    __m128i v = _mm_loadu_si128(at);
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi8(v, _mm_shuffle_epi32(before, 0));
    _mm_storeu_si128(at, v);
    before = _mm_shuffle_epi32(v, 0xff);
  }
#endif
  for (; x < width; ++x)
    row[x] = addLanes(row[x], row[x - 1]);
}

// Undoes the row's filter in place; the lanes are the pixel's channels (the fourth zero without
// alpha), so the order they are kept in does not matter to the filters.
bool unfilter(uchar filter, quint32 *__restrict row, const quint32 *__restrict above, int width) {
  switch (filter) {
  case 0:
    return true;
  case 1:
    unfilterSub(row, width);
    return true;
  case 2:
    unfilterUp(row, above, width);
    return true;
  case 3:
    row[0] = addLanes(row[0], averageLanes(0, above[0]));
    for (int x = 1; x < width; ++x)
      row[x] = addLanes(row[x], averageLanes(row[x - 1], above[x]));
    return true;
  case 4:
    unfilterPaeth(row, above, width);
    return true;
  default:
    return false;
  }
}

} // namespace

PngRowReader::PngRowReader() = default;
PngRowReader::~PngRowReader() = default;

bool PngRowReader::readExactly(void *to, qint64 bytes) {
  return file_.read(static_cast<char *>(to), bytes) == bytes;
}

bool PngRowReader::nextChunkHeader(quint32 *length, char type[4]) {
  uchar header[8];
  if (!readExactly(header, sizeof header))
    return false;
  *length = bigEndian(header);
  std::memcpy(type, header + 4, 4);
  return *length <= 0x7fffffffu;
}

bool PngRowReader::open(const QString &path, QSize size) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > widest)
    return false;
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly))
    return false;
  uchar head[8 + 8 + 13 + 4];
  if (!readExactly(head, sizeof head) || std::memcmp(head, signature, 8) != 0 ||
      bigEndian(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
      quint32(crc32(0, head + 12, 4 + 13)) != bigEndian(head + 29))
    return false;
  const uchar *ihdr = head + 16;
  if (bigEndian(ihdr) != quint32(size.width()) || bigEndian(ihdr + 4) != quint32(size.height()) ||
      ihdr[8] != 8 || (ihdr[9] != 2 && ihdr[9] != 6) || ihdr[10] != 0 || ihdr[11] != 0 ||
      ihdr[12] != 0)
    return false;
  channels_ = ihdr[9] == 6 ? 4 : 3;

  // Up to the pixels: anything that would change them, or that this reader does not know and
  // must not ignore, sends the file to the full decoder.
  for (;;) {
    quint32 length = 0;
    char type[4];
    if (!nextChunkHeader(&length, type))
      return false;
    if (isType(type, "IDAT")) {
      chunkLeft_ = length;
      chunkCrc_ = quint32(crc32(0, reinterpret_cast<const uchar *>(type), 4));
      break;
    }
    const bool critical = (type[0] & 0x20) == 0;
    if ((critical && !isType(type, "PLTE")) || isType(type, "tRNS") || isType(type, "iCCP") ||
        isType(type, "sRGB") || isType(type, "gAMA") || isType(type, "cHRM"))
      return false;
    if (file_.skip(qint64(length) + 4) != qint64(length) + 4)
      return false;
  }

  width_ = size.width();
  height_ = size.height();
  y_ = 0;
  inflate_ = std::make_unique<inflate_state>();
  isal_inflate_init(inflate_.get());
  inflate_->crc_flag = ISAL_ZLIB;
  input_.resize(size_t(inputPiece));
  rowBytes_ = size_t(width_) * size_t(channels_) + 1;
  stripRows_ = int(std::clamp<size_t>(stripBytes / rowBytes_, 1, size_t(height_)));
  stripRow_ = stripSize_ = 0;
  filtered_.resize(rowBytes_ * size_t(stripRows_));
  rows_[0].assign(size_t(width_), 0);
  rows_[1].assign(size_t(width_), 0);
  return true;
}

// Hands the inflater the next piece of the picture's data, checking each chunk's CRC as it ends.
// False when there is no more data (lastChunkRead_) or the file is damaged.
bool PngRowReader::feedInput() {
  while (chunkLeft_ == 0) {
    if (lastChunkRead_)
      return false;
    uchar stored[4];
    if (!readExactly(stored, sizeof stored) || bigEndian(stored) != chunkCrc_)
      return false;
    quint32 length = 0;
    char type[4];
    if (!nextChunkHeader(&length, type) || !isType(type, "IDAT")) {
      lastChunkRead_ = true;
      return false;
    }
    chunkLeft_ = length;
    chunkCrc_ = quint32(crc32(0, reinterpret_cast<const uchar *>(type), 4));
  }
  const qint64 piece = std::min<qint64>(chunkLeft_, inputPiece);
  if (!readExactly(input_.data(), piece))
    return false;
  chunkCrc_ = quint32(crc32(chunkCrc_, input_.data(), uInt(piece)));
  chunkLeft_ -= quint32(piece);
  inflate_->next_in = input_.data();
  inflate_->avail_in = quint32(piece);
  return true;
}

bool PngRowReader::inflateExactly(uchar *to, size_t bytes) {
  inflate_state &state = *inflate_;
  state.next_out = to;
  state.avail_out = quint32(bytes);
  while (state.avail_out > 0) {
    if (state.block_state == ISAL_BLOCK_FINISH)
      return false;
    const bool fed = state.avail_in > 0 || feedInput();
    if (!fed && !lastChunkRead_)
      return false;
    const quint32 inBefore = state.avail_in, outBefore = state.avail_out;
    if (isal_inflate(&state) != ISAL_DECOMP_OK)
      return false;
    // The inflater may still hold output when the input has ended; without progress it is cut.
    if (state.avail_out == outBefore && state.avail_in == inBefore &&
        state.block_state != ISAL_BLOCK_FINISH)
      return false;
  }
  return true;
}

// After the last row: the stream must end there, its checksum verified by the inflater, and the
// chunk it ends in must be whole.
bool PngRowReader::finishStream() {
  inflate_state &state = *inflate_;
  uchar spare[64];
  while (state.block_state != ISAL_BLOCK_FINISH) {
    const bool fed = state.avail_in > 0 || feedInput();
    if (!fed && !lastChunkRead_)
      return false;
    state.next_out = spare;
    state.avail_out = sizeof spare;
    const quint32 inBefore = state.avail_in;
    if (isal_inflate(&state) != ISAL_DECOMP_OK || state.avail_out != sizeof spare)
      return false;
    if (state.avail_in == inBefore && state.block_state != ISAL_BLOCK_FINISH)
      return false;
  }
  if (lastChunkRead_)
    return true;
  while (chunkLeft_ > 0) {
    const qint64 piece = std::min<qint64>(chunkLeft_, inputPiece);
    if (!readExactly(input_.data(), piece))
      return false;
    chunkCrc_ = quint32(crc32(chunkCrc_, input_.data(), uInt(piece)));
    chunkLeft_ -= quint32(piece);
  }
  uchar stored[4];
  return readExactly(stored, sizeof stored) && bigEndian(stored) == chunkCrc_;
}

const quint32 *PngRowReader::readRow() {
  if (!inflate_ || y_ >= height_)
    return nullptr;
  if (stripRow_ == stripSize_) {
    // Never past the last row: the stream must end exactly there.
    const int rows = std::min(stripRows_, height_ - y_);
    if (!inflateExactly(filtered_.data(), rowBytes_ * size_t(rows)))
      return nullptr;
    stripRow_ = 0;
    stripSize_ = rows;
  }
  const uchar *filtered = filtered_.data() + rowBytes_ * size_t(stripRow_++);
  const int width = width_;
  quint32 *__restrict row = rows_[y_ % 2].data();
  const quint32 *__restrict above = rows_[(y_ + 1) % 2].data();
  if (channels_ == 4)
    toArgb32(filtered + 1, row, width);
  else
    toRgb32(filtered + 1, row, width);
  if (!unfilter(filtered[0], row, above, width))
    return nullptr;
  ++y_;
  if (y_ == height_ && !finishStream())
    return nullptr;
  // The filters keep lanes apart, so the spare lane can be made opaque in the row kept above.
  if (channels_ == 3) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= width; x += 4) {
      auto *at = reinterpret_cast<__m128i *>(row + x);
      _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), opaque));
    }
#endif
    for (; x < width; ++x)
      row[x] |= 0xff000000u;
  }
  return row;
}

} // namespace quorvane
