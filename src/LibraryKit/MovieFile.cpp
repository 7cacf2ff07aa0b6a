#include "MovieFile.h"

#include "MediaLibraries.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace quorvane::MovieFile {

Input::~Input() {
  if (format)
    ffmpeg().avformat_close_input(&format);
}

AVStream *Input::video() const {
  return videoStream >= 0 ? format->streams[videoStream] : nullptr;
}

std::unique_ptr<Input> open(const QString &path) noexcept {
  auto input = std::make_unique<Input>();
  AVDictionary *options = nullptr;
  ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
  // QuickTime and its family, and WebM (GNOME's screen recorder), from local files only.
  ffmpeg().av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm", 0);
  // The "file:" prefix keeps a name such as "concat:…" from being read as a protocol.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
  const int opened =
      ffmpeg().avformat_open_input(&input->format, url.constData(), nullptr, &options);
  ffmpeg().av_dict_free(&options);
  if (opened < 0) {
    input->format = nullptr;
    return nullptr;
  }
  if (ffmpeg().avformat_find_stream_info(input->format, nullptr) < 0)
    return nullptr;
  for (unsigned i = 0; i < input->format->nb_streams; ++i) {
    const AVStream *stream = input->format->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      input->videoStream = int(i);
      break;
    }
  }
  return input;
}

QTransform displayTransform(const AVStream *stream) noexcept {
  size_t size = 0;
  const uint8_t *data = ffmpeg().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t))
    return {};
  int32_t matrix[9];
  memcpy(matrix, data, sizeof matrix);
  // Entries 0, 1, 3 and 4 are 16.16 fixed point; the layout is that of the QuickTime track
  // matrix: x' = a·x + c·y, y' = b·x + d·y.
  const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
  const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
  return QTransform(a, b, c, d, 0, 0);
}

} // namespace quorvane::MovieFile
