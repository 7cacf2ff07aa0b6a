#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace quorvane::test {

// What FFmpeg itself reads from a movie file.
struct MediaFacts {
  bool opened = false;
  QString container;   // demuxer names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  double duration = 0; // seconds, from the container
  QString videoCodec;  // "h264"
  QSize videoSize;
  int videoFrames = 0; // decoded frames
  double firstVideoTime = -1;
  QList<double> videoTimes; // each video packet's time in file order, seconds
  bool hasAudio = false;
  QString audioCodec; // "aac"
  int sampleRate = 0;
  int channels = 0;
  double firstAudioTime = -1;
  double audioRms = 0;                // over the decoded audio track, full scale = 1
  std::optional<QColor> centreColour; // average of a middle frame's centre
};

MediaFacts probeMedia(const QString &path);

// The movie's pictures as decoded, in order (RGB32), at most `limit` of them.
QList<QImage> decodeFrames(const QString &path, int limit = 1000);

} // namespace quorvane::test
