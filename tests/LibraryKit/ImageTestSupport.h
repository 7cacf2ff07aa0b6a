#pragma once

// Image files with metadata, made at test time: EXIF through exiv2, HEIC through libheif, and
// PNG files whose header lies about their size.

#include "HeicImage.h"
#include "LibraryTestSupport.h"

#include <QBuffer>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace quorvane::test {

// Sets EXIF values ("Exif.Photo.DateTimeOriginal" = "2024:05:06 07:08:09", …) in a file.
inline void setExif(const QString &path,
                    const std::vector<std::pair<std::string, std::string>> &values) {
  auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
  image->readMetadata();
  Exiv2::ExifData &exif = image->exifData();
  for (const auto &[key, value] : values) {
    if (key == "Exif.Image.Orientation")
      exif[key] = uint16_t(std::stoi(value));
    else
      exif[key] = value;
  }
  image->writeMetadata();
}

inline quint32 crc32(const QByteArray &bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A valid small PNG whose IHDR then claims the given size (with a correct checksum).
inline QByteArray pngClaimingSize(quint32 width, quint32 height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  screenshotImage(64, 48).save(&buffer, "PNG");
  auto put32 = [&](int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
  };
  // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
  put32(16, width);
  put32(20, height);
  put32(29, crc32(bytes.mid(12, 17)));
  return bytes;
}

// EXIF bytes (TIFF layout) holding one original date.
inline QByteArray exifWithOriginalDate(const std::string &date) {
  Exiv2::ExifData exif;
  exif["Exif.Photo.DateTimeOriginal"] = date;
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

} // namespace quorvane::test

#pragma GCC diagnostic pop
