#include "LibraryKit/PngRowReader.h"

#include "TempHome.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace quorvane;
using quorvane::test::QuorvaneTest;

namespace {

// A picture with what screenshots hold: flat panels, a gradient, text-like marks and noise, so
// every filter meets flat stretches and busy ones.
QImage busyPicture(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (x < width / 3)
        line[x] = qRgb(240, 240, 236);
      else if (x < 2 * width / 3)
        line[x] = (x * 7 + y * 3) % 11 < 3 ? qRgb(20, 22, 30) : qRgb(x % 256, y % 256, 128);
      else
        line[x] = random.generate() | 0xff000000u;
    }
  }
  return image;
}

// The same picture with an alpha channel of every level: opaque panels, translucent and fully
// transparent stretches, so the filters meet the alpha lane's runs and jumps too.
QImage translucentPicture(int width, int height, quint32 seed) {
  QImage image = busyPicture(width, height, seed).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int alpha = x < width / 4 ? 255 : x < width / 2 ? 0 : (x * 5 + y * 3) % 256;
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
  }
  return image;
}

struct PngOptions {
  int filters = PNG_ALL_FILTERS;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  int interlace = PNG_INTERLACE_NONE;
  bool gamma = false;
  bool toolChunks = false; // what screenshot tools add: significant bits, a comment, the pixel size
};

// Writes `image` with libpng, choosing what Qt's writer does not let a caller choose.
bool writePng(const QString &path, const QImage &image, const PngOptions &options) {
  FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), options.bitDepth,
               options.colourType, options.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filters);
  if (options.gamma)
    png_set_gAMA(png, info, 0.45455);
  if (options.toolChunks) {
    png_color_8 bits{8, 8, 8, 0, 0};
    png_set_sBIT(png, info, &bits);
    png_text comment{};
    comment.compression = PNG_TEXT_COMPRESSION_NONE;
    comment.key = const_cast<char *>("Software");
    comment.text = const_cast<char *>("a screenshot tool");
    png_set_text(png, info, &comment, 1);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  const int channels = options.colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : options.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 3;
  const int bytesPerSample = options.bitDepth / 8;
  std::vector<png_byte> row(size_t(image.width()) * size_t(channels * bytesPerSample));
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < image.height(); ++y) {
      const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
      png_byte *out = row.data();
      for (int x = 0; x < image.width(); ++x) {
        const int values[4] = {qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]),
                               qAlpha(pixels[x])};
        for (int c = 0; c < channels; ++c)
          for (int b = 0; b < bytesPerSample; ++b)
            *out++ = png_byte(values[c]);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Every row the reader gives, as an image; null when it refuses the file or a row fails.
QImage readAll(const QString &path, QSize size) {
  PngRowReader reader;
  if (!reader.open(path, size))
    return {};
  QImage image(size, reader.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    const quint32 *row = reader.readRow();
    if (!row)
      return {};
    std::memcpy(image.scanLine(y), row, size_t(size.width()) * 4);
  }
  return reader.readRow() ? QImage() : image;
}

struct Chunk {
  qsizetype at; // offset of its length field
  QByteArray type;
  qsizetype length;
};

QList<Chunk> chunksOf(const QByteArray &bytes) {
  QList<Chunk> chunks;
  for (qsizetype at = 8; at + 12 <= bytes.size();) {
    const auto length = qsizetype(qFromBigEndian<quint32>(bytes.constData() + at));
    chunks.append({at, bytes.mid(at + 4, 4), length});
    at += 12 + length;
  }
  return chunks;
}

void fixCrc(QByteArray &bytes, const Chunk &chunk) {
  const auto *data = reinterpret_cast<const uchar *>(bytes.constData() + chunk.at + 4);
  qToBigEndian(quint32(crc32(0, data, uInt(4 + chunk.length))),
               bytes.data() + chunk.at + 8 + chunk.length);
}

} // namespace

class PngRowReaderTest : public QuorvaneTest {};

// Whatever filter each row was stored with, the rows are the very pixels a whole decode gives,
// RGB with the spare byte opaque and RGBA as it is stored (as Qt-based tools save screenshots);
// odd and one-pixel sizes included, and the chunks screenshot tools add before the pixels. The
// reader inflates strips of rows: the larger sizes take several strips and end in a part of
// one, or have rows longer than a strip.
TEST_F(PngRowReaderTest, RowsAreThePixelsOfAWholeDecodeWithEveryFilter) {
  const std::pair<const char *, int> filters[] = {
      {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
      {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"any", PNG_ALL_FILTERS},
  };
  const QSize sizes[] = {{1, 1}, {2, 3}, {5, 4}, {17, 9}, {301, 40}, {2000, 150}, {90001, 3}};
  int seed = 1;
  for (const bool alpha : {false, true}) {
    for (const auto &[name, filter] : filters) {
      for (const QSize size : sizes) {
        const QString label = QStringLiteral("%1 %2 %3x%4")
                                  .arg(alpha ? "RGBA" : "RGB", name)
                                  .arg(size.width())
                                  .arg(size.height());
        const QString path = temp.path(label + ".png");
        const QImage picture =
            alpha ? translucentPicture(size.width(), size.height(), quint32(seed++))
                  : busyPicture(size.width(), size.height(), quint32(seed++));
        PngOptions options;
        options.filters = filter;
        options.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        options.toolChunks = seed % 2 == 0;
        ASSERT_TRUE(writePng(path, picture, options)) << qPrintable(label);
        const QImage whole = QImage(path);
        ASSERT_EQ(whole.format(), picture.format()) << qPrintable(label);
        ASSERT_EQ(whole, picture) << qPrintable(label);
        const QImage rows = readAll(path, size);
        EXPECT_EQ(rows.format(), whole.format()) << qPrintable(label);
        EXPECT_EQ(rows, whole) << qPrintable(label);
      }
    }
  }
}

// Files whose pixels need more than this reader does, or that are not the size asked for, are
// left to the full decoder.
TEST_F(PngRowReaderTest, OtherKindsAreRefused) {
  const QImage picture = busyPicture(40, 30, 9);
  PngOptions grey, deep, deepAlpha, interlaced, gamma;
  grey.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  deep.bitDepth = 16;
  deepAlpha.bitDepth = 16;
  deepAlpha.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  interlaced.interlace = PNG_INTERLACE_ADAM7;
  gamma.gamma = true;
  const std::pair<const char *, PngOptions> cases[] = {{"grey with alpha", grey},
                                                       {"deep", deep},
                                                       {"deep with alpha", deepAlpha},
                                                       {"interlaced", interlaced},
                                                       {"gamma", gamma}};
  for (const auto &[name, options] : cases) {
    const QString path = temp.path(QString::fromLatin1(name) + ".png");
    ASSERT_TRUE(writePng(path, picture, options)) << name;
    PngRowReader reader;
    EXPECT_FALSE(reader.open(path, picture.size())) << name;
  }
  const QString plain = temp.path("plain.png");
  ASSERT_TRUE(writePng(plain, picture, {}));
  PngRowReader wrongSize, right;
  EXPECT_FALSE(wrongSize.open(plain, QSize(40, 31)));
  EXPECT_TRUE(right.open(plain, picture.size()));
  PngRowReader missing;
  EXPECT_FALSE(missing.open(temp.path("missing.png"), picture.size()));
}

// Damage anywhere in the pixels' data is found before the reader says it is done: a chunk
// whose CRC no longer matches, a stream that breaks, a checksum only the stream's end holds,
// data cut short, and more data than the picture has.
TEST_F(PngRowReaderTest, DamagedDataIsFoundBeforeTheLastRowIsHandedOut) {
  const QImage picture = busyPicture(120, 90, 4);
  const QString source = temp.path("source.png");
  ASSERT_TRUE(writePng(source, picture, {}));
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray good = file.readAll();
  file.close();
  const auto chunks = chunksOf(good);
  QList<Chunk> idats;
  std::copy_if(chunks.begin(), chunks.end(), std::back_inserter(idats),
               [](const Chunk &c) { return c.type == "IDAT"; });
  ASSERT_FALSE(idats.isEmpty());
  const Chunk first = idats.first(), last = idats.last();
  ASSERT_GT(first.length, 40);

  QByteArray flipped = good;
  const qsizetype middle = first.at + 8 + first.length / 2;
  flipped[middle] = char(flipped[middle] ^ 0x40);
  QByteArray flippedWithCrc = flipped;
  fixCrc(flippedWithCrc, first);
  QByteArray wrongChecksum = good; // the zlib stream's last four bytes: its Adler-32
  const qsizetype end = last.at + 8 + last.length;
  wrongChecksum[end - 1] = char(wrongChecksum[end - 1] ^ 0x01);
  fixCrc(wrongChecksum, last);
  const QByteArray cut = good.left(end - 10);

  // One row more than the header says, in a file otherwise whole.
  QByteArray longer;
  {
    QImage taller = picture.copy(0, 0, 120, 91);
    const QString path = temp.path("taller.png");
    ASSERT_TRUE(writePng(path, taller, {}));
    QFile tall(path);
    ASSERT_TRUE(tall.open(QIODevice::ReadOnly));
    longer = tall.readAll();
    longer[20 + 3] = char(90); // IHDR height, low byte
    fixCrc(longer, chunksOf(longer).first());
  }

  const std::pair<const char *, QByteArray> cases[] = {
      {"flipped", flipped},
      {"flipped, CRC fixed", flippedWithCrc},
      {"wrong checksum", wrongChecksum},
      {"cut", cut},
      {"longer", longer},
  };
  for (const auto &[name, bytes] : cases) {
    const QString path = temp.path(QString::fromLatin1(name) + ".png");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
    EXPECT_TRUE(readAll(path, picture.size()).isNull()) << name;
  }
  EXPECT_EQ(readAll(source, picture.size()), picture);
}
