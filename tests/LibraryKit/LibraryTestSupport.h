#pragma once

// Helpers shared by the LibraryKit suites: files, images and movies made at test time.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quorvane::test {

inline void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

// A screenshot-like picture: a light page with a few bars so that it compresses like one.
inline QImage screenshotImage(int width, int height, int seed = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xF1, 0xEA));
  QPainter painter(&image);
  for (int row = 0; row < 24; ++row) {
    const int y = (row * height) / 24 + 4;
    const int length = (width / 3) + ((row * 37 + seed * 53) % (width / 2));
    painter.fillRect(width / 20, y, length, height / 60 + 1,
                     QColor((row * 29 + seed) % 200, 60, 90));
  }
  return image;
}

// Brightness rising (or falling) from left to right in every row.
inline QImage horizontalGradient(int width, int height, bool rising) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int x = 0; x < width; ++x) {
    const int value = (x * 255) / (width - 1);
    const int grey = rising ? value : 255 - value;
    for (int y = 0; y < height; ++y)
      image.setPixel(x, y, qRgb(grey, grey, grey));
  }
  return image;
}

// Left half red, right half blue: shows which way a picture was turned.
inline QImage halvesImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, width / 2, height, Qt::red);
  painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  return image;
}

inline bool isReddish(QRgb pixel) {
  return qRed(pixel) > 150 && qBlue(pixel) < 100;
}
inline bool isBluish(QRgb pixel) {
  return qBlue(pixel) > 150 && qRed(pixel) < 100;
}

// Runs the ffmpeg command-line tool with an argument list (no shell).
inline bool runFfmpeg(const QStringList &arguments, QString *errors = nullptr) {
  QProcess process;
  process.setProgram(QStringLiteral("ffmpeg"));
  process.setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} +
                       arguments);
  process.start();
  if (!process.waitForFinished(60000))
    return false;
  if (errors)
    *errors = QString::fromLocal8Bit(process.readAllStandardError());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Writes the display matrix of the (only) track for a clockwise rotation of 90, 180 or 270
// degrees into the movie's "tkhd" box, as a camera that records in portrait does.
inline void setDisplayRotation(const QString &path, int degrees, int width, int height) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const qsizetype box = bytes.indexOf("tkhd");
  ASSERT_GT(box, 4);
  const int version = quint8(bytes[box + 4]);
  // After the type: version and flags, the times, track id and duration, then 8 reserved
  // bytes, layer, group, volume and 2 reserved bytes.
  const qsizetype matrixAt = box + 4 + 4 + (version == 1 ? 32 : 20) + 8 + 8;
  const qint32 one = 0x10000;
  qint32 m[9] = {one, 0, 0, 0, one, 0, 0, 0, 0x40000000};
  if (degrees == 90) {
    m[0] = 0, m[1] = one, m[3] = -one, m[4] = 0, m[6] = height * one;
  } else if (degrees == 180) {
    m[0] = -one, m[4] = -one, m[6] = width * one, m[7] = height * one;
  } else if (degrees == 270) {
    m[0] = 0, m[1] = -one, m[3] = one, m[4] = 0, m[7] = width * one;
  }
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 4; ++k)
      bytes[matrixAt + i * 4 + k] = char((quint32(m[i]) >> (24 - 8 * k)) & 0xFF);
  ASSERT_TRUE(file.seek(0));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

struct MovieOptions {
  int width = 320;
  int height = 240;
  double seconds = 1.0;
  int rotate = 0;       // display rotation in degrees, clockwise
  QString creationTime; // ISO 8601, empty for none
  // "libx264" into QuickTime; "libvpx" (VP8) or "libvpx-vp9" into WebM, as GNOME records.
  QString codec = QStringLiteral("libx264");
};

// Encodes a short clip of the halves picture at 25 frames per second.
inline void makeMovie(const QString &path, const MovieOptions &options = {}) {
  const QString frame = QFileInfo(path).path() + QStringLiteral("/frame-source.png");
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(halvesImage(options.width, options.height).save(frame));
  const bool webm = options.codec.startsWith(QStringLiteral("libvpx"));
  QStringList arguments{"-loop", "1",          "-framerate", "25",
                        "-i",    frame,        "-t",         QString::number(options.seconds),
                        "-c:v",  options.codec};
  if (webm)
    arguments << "-deadline"
              << "realtime"
              << "-b:v"
              << "200k";
  else
    arguments << "-preset"
              << "ultrafast";
  arguments << "-pix_fmt"
            << "yuv420p";
  if (!options.creationTime.isEmpty())
    arguments << "-metadata" << QStringLiteral("creation_time=%1").arg(options.creationTime);
  else
    arguments << "-map_metadata"
              << "-1"
              << "-fflags"
              << "+bitexact";
  arguments << "-f" << (webm ? "webm" : "mov") << path;
  QString errors;
  ASSERT_TRUE(runFfmpeg(arguments, &errors)) << errors.toStdString();
  QFile::remove(frame);
  if (options.rotate != 0)
    setDisplayRotation(path, options.rotate, options.width, options.height);
}

// Sets the process time zone for the life of the object.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char *zone) {
    if (const char *old = std::getenv("TZ"))
      saved_ = old, hadValue_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadValue_)
      setenv("TZ", saved_.constData(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  QByteArray saved_;
  bool hadValue_ = false;
};

} // namespace quorvane::test
