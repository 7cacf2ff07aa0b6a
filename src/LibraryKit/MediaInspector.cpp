#include "MediaInspector.h"

#include "ImageInspector.h"
#include "MediaLibraries.h"
#include "MovieFile.h"
#include "QuorvaneCore/ModelValues.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorvane::MediaInspector {

namespace {

std::optional<QDateTime> parseCreationDate(const char *value) {
  if (!value || !*value)
    return std::nullopt;
  QString text = QString::fromUtf8(value).trimmed();
  // "+0200" → "+02:00", which the ISO reader accepts.
  static const QRegularExpression offset(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
  text.replace(offset, QStringLiteral("\\1:\\2"));
  QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!date.isValid())
    date = QDateTime::fromString(text, Qt::ISODate);
  if (!date.isValid())
    return std::nullopt;
  return date.toUTC();
}

std::optional<Info> inspectMovie(const QString &path, const QString &extension) {
  const auto input = MovieFile::open(path);
  if (!input || input->videoStream < 0)
    return std::nullopt;
  const AVStream *stream = input->video();
  const int naturalWidth = stream->codecpar->width;
  const int naturalHeight = stream->codecpar->height;
  if (naturalWidth <= 0 || naturalHeight <= 0)
    return std::nullopt;

  const QRectF shown =
      MovieFile::displayTransform(stream).mapRect(QRectF(0, 0, naturalWidth, naturalHeight));
  const double width = std::round(std::abs(shown.width()));
  const double height = std::round(std::abs(shown.height()));
  // A size that is not finite or does not fit an int has no sensible answer: not readable.
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
      width > INT_MAX || height > INT_MAX)
    return std::nullopt;

  double duration = NAN;
  if (input->format->duration != AV_NOPTS_VALUE)
    duration = double(input->format->duration) / AV_TIME_BASE;
  else if (stream->duration != AV_NOPTS_VALUE)
    duration = double(stream->duration) * av_q2d(stream->time_base);
  if (!std::isfinite(duration))
    return std::nullopt;

  Info info;
  info.width = int(width);
  info.height = int(height);
  info.fileType = extension;
  info.durationSeconds = duration;
  for (const char *key : {"com.apple.quicktime.creationdate", "creation_time"}) {
    if (const AVDictionaryEntry *entry =
            ffmpeg().av_dict_get(input->format->metadata, key, nullptr, 0)) {
      info.captureDate = parseCreationDate(entry->value);
      if (info.captureDate)
        break;
    }
  }
  return info;
}

} // namespace

bool Info::isVideo() const {
  return MediaTypes::isVideo(fileType);
}

std::optional<Info> inspectNow(const QString &path) noexcept {
  try {
    // White space after the extension ("clip.mov ") does not make a movie an image.
    const QString extension = QFileInfo(path).suffix().trimmed().toLower();
    if (MediaTypes::isVideo(extension))
      return inspectMovie(path, extension);
    const auto image = ImageInspector::inspect(path);
    if (!image)
      return std::nullopt;
    return Info{image->width, image->height, image->fileType, image->captureDate, std::nullopt};
  } catch (...) {
    return std::nullopt;
  }
}

QFuture<std::optional<Info>> inspect(const QString &path) {
  return QtConcurrent::run([path] { return inspectNow(path); });
}

} // namespace quorvane::MediaInspector
