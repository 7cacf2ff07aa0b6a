#pragma once

#include <QFile>
#include <QSize>

#include <memory>
#include <vector>

struct inflate_state;

namespace quorvane {

// Reads a plain PNG — 8-bit RGB or RGBA, not interlaced, no palette transparency and no colour
// information of its own — row by row, holding a strip of about 256 KB of rows as stored and two
// rows unfiltered: RGB as RGB32 pixels (blue, green, red, 0xff in memory), RGBA as ARGB32 ones
// (not premultiplied), as QImage holds them.
// Screenshots are mostly long runs of one colour, which zlib's inflate copies a byte at a time;
// ISA-L inflates them several times faster, so the whole read costs about half of libpng's.
// Any other kind of file is refused at open(), and the caller decodes it another way.
class PngRowReader {
public:
  PngRowReader();
  ~PngRowReader();
  PngRowReader(const PngRowReader &) = delete;
  PngRowReader &operator=(const PngRowReader &) = delete;

  // True when `path` is such a PNG of exactly `size`.
  bool open(const QString &path, QSize size);
  // Whether the open file's pixels have an alpha channel (ARGB32 rows).
  bool hasAlpha() const { return channels_ == 4; }
  // The next row, valid until the next call but one (the row before is kept for the filters);
  // null when the file is damaged or ends early, or after the last row (which is only handed
  // out once the data's checksum has been verified).
  const quint32 *readRow();

private:
  bool readExactly(void *to, qint64 bytes);
  bool nextChunkHeader(quint32 *length, char type[4]);
  bool feedInput();
  bool inflateExactly(uchar *to, size_t bytes);
  bool finishStream();

  QFile file_;
  std::unique_ptr<inflate_state> inflate_;
  std::vector<uchar> input_;
  quint32 chunkLeft_ = 0; // bytes of the current IDAT chunk not yet read
  quint32 chunkCrc_ = 0;
  bool lastChunkRead_ = false;
  int width_ = 0;
  int height_ = 0;
  int y_ = 0;
  int channels_ = 3;
  // Rows as stored (a filter byte, then RGB or RGBA), inflated a strip at a time: one row at a
  // time, the inflater would decode through its own buffer and copy every byte out again.
  std::vector<uchar> filtered_;
  size_t rowBytes_ = 0;
  int stripRows_ = 1;
  int stripRow_ = 0;             // the strip's next row
  int stripSize_ = 0;            // rows inflated into the strip
  std::vector<quint32> rows_[2]; // this row and the one above it, unfiltered
};

} // namespace quorvane
