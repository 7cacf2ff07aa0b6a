#include "HeifImage.h"

#include "ImageSource.h"

#include <QFile>

#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace quorvane::HeifImage {

namespace {

void initialise() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

struct HeifFile {
  heif_context *context = nullptr;
  heif_image_handle *handle = nullptr;
  ~HeifFile() {
    if (handle)
      heif_image_handle_release(handle);
    if (context)
      heif_context_free(context);
  }
};

std::unique_ptr<HeifFile> open(const QString &path) {
  initialise();
  auto file = std::make_unique<HeifFile>();
  file->context = heif_context_alloc();
  if (!file->context)
    return nullptr;
  if (heif_context_read_from_file(file->context, QFile::encodeName(path).constData(), nullptr)
          .code != heif_error_Ok)
    return nullptr;
  if (heif_context_get_primary_image_handle(file->context, &file->handle).code != heif_error_Ok)
    return nullptr;
  return file;
}

} // namespace

bool looksLikeHeif(const QByteArray &head) {
  if (head.size() < 12)
    return false;
  return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                             int(head.size())) == heif_filetype_yes_supported;
}

QString format(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("heic");
  const QByteArray head = file.read(64);
  switch (heif_main_brand(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()))) {
  case heif_avif:
  case heif_avis:
    return QStringLiteral("avif");
  default:
    return QStringLiteral("heic");
  }
}

std::optional<QSize> size(const QString &path) {
  auto file = open(path);
  if (!file)
    return std::nullopt;
  return QSize(heif_image_handle_get_width(file->handle),
               heif_image_handle_get_height(file->handle));
}

std::optional<QImage> decode(const QString &path, int maxPixelSize, bool applyOrientation,
                             bool (*fits)(QSize)) {
  auto file = open(path);
  if (!file)
    return std::nullopt;
  const QSize stored(heif_image_handle_get_width(file->handle),
                     heif_image_handle_get_height(file->handle));
  if (!fits(stored))
    return std::nullopt;

  heif_decoding_options *options = heif_decoding_options_alloc();
  options->ignore_transformations = applyOrientation ? 0 : 1;
  heif_image *decoded = nullptr;
  const heif_error error = heif_decode_image(file->handle, &decoded, heif_colorspace_RGB,
                                             heif_chroma_interleaved_RGBA, options);
  heif_decoding_options_free(options);
  if (error.code != heif_error_Ok || !decoded)
    return std::nullopt;
  std::unique_ptr<heif_image, void (*)(const heif_image *)> guard(decoded, heif_image_release);

  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  const uint8_t *pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  if (!pixels || width <= 0 || height <= 0)
    return std::nullopt;
  const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
  const QSize target = ImageSource::fitWithin(view.size(), maxPixelSize);
  QImage result = target == view.size()
                      ? view.copy()
                      : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (result.isNull())
    return std::nullopt;
  return result;
}

std::optional<QByteArray> exifBlock(const QString &path) {
  auto file = open(path);
  if (!file)
    return std::nullopt;
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(file->handle, "Exif", &id, 1) < 1)
    return std::nullopt;
  const size_t size = heif_image_handle_get_metadata_size(file->handle, id);
  if (size < 4 || size > 16 * 1024 * 1024)
    return std::nullopt;
  QByteArray data(qsizetype(size), Qt::Uninitialized);
  if (heif_image_handle_get_metadata(file->handle, id, data.data()).code != heif_error_Ok)
    return std::nullopt;
  // The block starts with the big-endian offset of the TIFF header after these four bytes.
  const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
  const quint32 offset = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) |
                         (quint32(bytes[2]) << 8) | quint32(bytes[3]);
  if (offset > size - 4)
    return std::nullopt;
  return data.mid(4 + qsizetype(offset));
}

} // namespace quorvane::HeifImage
