#pragma once

// HEIC pictures made at test time through libheif's HEVC encoder (Debian's libheif has it
// built in). Suites that use this link LibraryKit, which brings libheif.

#include <QFile>
#include <QImage>
#include <QString>

#include <libheif/heif.h>

#include <cstring>

namespace quorvane::test {

// Writes a HEIC picture through libheif's HEVC encoder; false when there is none. The EXIF
// block (TIFF bytes) is attached when given.
inline bool writeHeic(const QString &path, const QImage &picture, const QByteArray &exif = {}) {
  heif_init(nullptr);
  heif_context *context = heif_context_alloc();
  heif_encoder *encoder = nullptr;
  bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok;
  heif_image *image = nullptr;
  heif_image_handle *handle = nullptr;
  if (ok) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    ok = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                           heif_chroma_interleaved_RGB, &image)
                 .code == heif_error_Ok &&
         heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
             heif_error_Ok;
    if (ok) {
      int stride = 0;
      uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
      for (int y = 0; y < rgb.height(); ++y)
        memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
      heif_encoder_set_lossy_quality(encoder, 90);
      ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
           heif_error_Ok;
    }
    if (ok && !exif.isEmpty())
      ok = heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()))
               .code == heif_error_Ok;
    if (ok)
      ok = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
           heif_error_Ok;
  }
  if (handle)
    heif_image_handle_release(handle);
  if (image)
    heif_image_release(image);
  if (encoder)
    heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}

} // namespace quorvane::test
