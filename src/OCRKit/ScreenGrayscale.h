#pragma once

#include <QImage>

namespace quorvane::ScreenTextImage {

// The image in grey, as QImage::convertToFormat(Format_Grayscale8) gives it, with transparent
// parts white. The result never shares the caller's pixels.
QImage grayscale(const QImage &image);

// The image in RGB32, with transparent parts white as grayscale() takes them; the caller's pixels
// when they are RGB32 already.
QImage opaqueRgb32(const QImage &image);

} // namespace quorvane::ScreenTextImage
