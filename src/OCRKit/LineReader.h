#pragma once

#include "OCRBlock.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace quorvane::LineReader {

// The block of one text line (its box on `gray`, the prepared grey image it was found on), or
// none when the line holds no text. Reads on `api` and leaves its image set; throws
// RecognitionError when the recogniser fails.
std::optional<OCRBlock> read(tesseract::TessBaseAPI &api, const QImage &gray, const QRect &line);

} // namespace quorvane::LineReader
