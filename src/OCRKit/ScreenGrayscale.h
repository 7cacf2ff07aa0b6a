#pragma once

#include <QImage>

namespace quorvane::ScreenTextImage {

// The image in grey, as QImage::convertToFormat(Format_Grayscale8) gives it, with transparent
// parts white. The result never shares the caller's pixels.
QImage grayscale(const QImage &image);

} // namespace quorvane::ScreenTextImage
