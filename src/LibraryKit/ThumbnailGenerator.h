#pragma once

#include <QFuture>
#include <QImage>
#include <QString>

#include <optional>

// JPEG previews (quality 82, longest side at most the given size, never enlarged, shown
// upright) of images and of a movie's frame at 0.3 s.
namespace quorvane::ThumbnailGenerator {

inline constexpr int maxPixelSize = 512;
inline constexpr int jpegQuality = 82;
inline constexpr double videoFrameSeconds = 0.3;

// Throws LibraryError::unreadableImage (source name), LibraryError::thumbnailWriteFailed
// (destination name) or FileSystemError when the destination's folder cannot be made.
void generate(const QString &source, const QString &destination, int maxPixelSize);

// The same for a movie, on the global thread pool; the future carries the same errors.
QFuture<void> generateVideoThumbnail(const QString &source, const QString &destination,
                                     int maxPixelSize);

// A movie's frame at `seconds`, upright, longest side at most `maxPixelSize`; absent when the
// file cannot be read as a movie. Blocks the calling thread.
std::optional<QImage> movieFrame(const QString &path, double seconds, int maxPixelSize) noexcept;

// The movie work, blocking the calling thread.
void generateVideoThumbnailNow(const QString &source, const QString &destination, int maxPixelSize);

} // namespace quorvane::ThumbnailGenerator
