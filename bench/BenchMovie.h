#pragma once

// A screen recording for the movie benchmarks, made as the app's recorder makes one: H.264 in a
// .mov, 4:2:0, BT.601 limited range stated (or no colours stated, as some recorders leave it),
// AAC sound. It shows what a recording of a screen shows: a page of text scrolling under a
// moving pointer, beside a picture whose colours shift.

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quorvane::bench {

struct MovieSpec {
  QSize size{1920, 1080};
  int fps = 30;
  int seconds = 10;
  bool statesColours = true;
  // A colour filling the whole picture for the first `leadFrames` frames (none when invalid):
  // a mark to find the movie's card by on the screen.
  QColor lead;
  int leadFrames = 0;
};

// Writes the movie at `path` (kept when it is already there); false with the reason in `error`.
inline bool makeRecording(const QString &path, const MovieSpec &spec, QString *error) {
  if (QFile::exists(path))
    return true;
  const int frames = spec.fps * spec.seconds;
  const int scroll = 3; // pixels a frame
  const int w = spec.size.width(), h = spec.size.height();
  QImage page(w, h + frames * scroll, QImage::Format_RGB32);
  page.fill(QColor(0xFA, 0xFA, 0xF7));
  {
    QPainter painter(&page);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(h / 60);
    painter.setFont(font);
    const int lineHeight = h / 36;
    for (int line = 0; (line + 2) * lineHeight < page.height(); ++line) {
      painter.setPen(line % 7 == 0 ? QColor(0x1C, 0x1D, 0x1F) : QColor(0x44, 0x46, 0x4A));
      painter.drawText(w / 5, (line + 2) * lineHeight,
                       QStringLiteral("Line %1 of the release notes: the importer, the search "
                                      "index and the viewer window, with the numbers behind them")
                           .arg(line + 1));
    }
  }
  const QString partial = path + QStringLiteral(".partial.mov");
  QStringList arguments{
      "-y",
      "-loglevel",
      "error",
      "-f",
      "rawvideo",
      "-pix_fmt",
      "bgra",
      "-s",
      QStringLiteral("%1x%2").arg(w).arg(h),
      "-r",
      QString::number(spec.fps),
      "-i",
      "-",
      "-f",
      "lavfi",
      "-i",
      QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(spec.seconds),
      "-c:v",
      "libx264",
      "-preset",
      "veryfast",
      "-pix_fmt",
      "yuv420p"};
  if (spec.statesColours)
    arguments << "-colorspace"
              << "smpte170m"
              << "-color_primaries"
              << "smpte170m"
              << "-color_trc"
              << "smpte170m"
              << "-color_range"
              << "tv";
  arguments << "-c:a"
            << "aac"
            << "-shortest" << partial;
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
  if (!ffmpeg.waitForStarted()) {
    *error = QStringLiteral("ffmpeg did not start");
    return false;
  }
  const QRect picture(w * 3 / 5, h / 5, w / 3, h / 3);
  for (int i = 0; i < frames; ++i) {
    QImage frame = page.copy(0, i * scroll, w, h);
    QPainter painter(&frame);
    if (spec.lead.isValid() && i < spec.leadFrames)
      painter.fillRect(frame.rect(), spec.lead);
    painter.fillRect(0, 0, w, h / 30, QColor(0xEC, 0xE8, 0xDE));
    QLinearGradient gradient(picture.topLeft(), picture.bottomRight());
    gradient.setColorAt(0, QColor::fromHsv((i * 2) % 360, 140, 210));
    gradient.setColorAt(1, QColor::fromHsv((i * 2 + 120) % 360, 160, 120));
    painter.fillRect(picture, gradient);
    const QPoint pointer(w / 4 + (i * 7) % (w / 2), h / 3 + (i * 3) % (h / 3));
    painter.setBrush(Qt::black);
    painter.setPen(Qt::white);
    painter.drawPolygon(QPolygon(
        {pointer, pointer + QPoint(0, 22), pointer + QPoint(6, 17), pointer + QPoint(15, 16)}));
    painter.end();
    ffmpeg.write(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
    while (ffmpeg.bytesToWrite() > 0)
      if (!ffmpeg.waitForBytesWritten(60000))
        break;
  }
  ffmpeg.closeWriteChannel();
  if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
    *error = QStringLiteral("ffmpeg failed");
    QFile::remove(partial);
    return false;
  }
  return QFile::rename(partial, path);
}

} // namespace quorvane::bench
