#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// HEIF and AVIF pictures through libheif: what ImageSource needs of them.
namespace quorvane::HeifImage {

// Whether a file's first bytes (64 suffice) are those of a HEIF or AVIF file libheif reads.
bool looksLikeHeif(const QByteArray &head);

// The format's name: "avif" for AVIF files, else "heic".
QString format(const QString &path);

// The primary image's stored size (before any orientation); absent when unreadable.
std::optional<QSize> size(const QString &path);

// The primary image decoded and scaled to fit maxPixelSize, with the file's orientation applied
// or not; absent when it cannot be decoded or its size is not within `fits`.
std::optional<QImage> decode(const QString &path, int maxPixelSize, bool applyOrientation,
                             bool (*fits)(QSize));

// The EXIF block of the primary image, from its TIFF header on; absent when there is none.
std::optional<QByteArray> exifBlock(const QString &path);

} // namespace quorvane::HeifImage
