/*
 * Builds the SPA pods that negotiate a screen-cast stream: the picture formats, the metadata on
 * each buffer and the kinds of buffer memory. Each function runs a builder over the caller's
 * memory and returns a pointer into it, so that memory must stay alive as long as the pod is in
 * use.
 */
#include "PipeWireParams.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/param.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

const struct spa_pod *quorvane_pw_video_formats(uint8_t *buffer, uint32_t size,
                                                int maxFramesPerSecond) {
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
  const struct spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
  const struct spa_rectangle minSize = SPA_RECTANGLE(1, 1);
  const struct spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
  const struct spa_fraction variable = SPA_FRACTION(0, 1);
  /* The preferred and the highest rate are the same: for 60 the range runs from 1/1 to 60/1 and
     prefers 60/1. A value below 1 would put the top of the range under its bottom. */
  const struct spa_fraction wanted = SPA_FRACTION(maxFramesPerSecond, 1);
  const struct spa_fraction slowest = SPA_FRACTION(1, 1);
  const struct spa_fraction fastest = SPA_FRACTION(maxFramesPerSecond, 1);
  /* A choice lists its default first and the alternatives after it, so BGRx stands twice among the
     five values. The framerate 0/1 means a variable rate; maxFramerate carries the limit. */
  return (const struct spa_pod *)spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx,
                             SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&variable), SPA_FORMAT_VIDEO_maxFramerate,
      SPA_POD_CHOICE_RANGE_Fraction(&wanted, &slowest, &fastest));
}

const struct spa_pod *quorvane_pw_meta(uint8_t *buffer, uint32_t size, int which) {
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
  /* Any `which` other than 0 selects the crop. Type and size have to change together, as the size
     tells how many bytes each buffer reserves for that type. */
  const uint32_t type = which == 0 ? SPA_META_Header : SPA_META_VideoCrop;
  const int bytes =
      which == 0 ? (int)sizeof(struct spa_meta_header) : (int)sizeof(struct spa_meta_region);
  return (const struct spa_pod *)spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(type),
      SPA_PARAM_META_size, SPA_POD_Int(bytes));
}

const struct spa_pod *quorvane_pw_mappable_buffers(uint8_t *buffer, uint32_t size) {
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
  /* The data types are bits of one mask. DMA-BUF is left out because the reader goes through the
     pixels with a plain pointer. */
  return (const struct spa_pod *)spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)));
}
