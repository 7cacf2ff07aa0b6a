#pragma once

#include <QString>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the app calls. They are reached through ffmpeg(), never by name, so
// that the program does not link FFmpeg: its libraries bring some seventy more (codecs,
// network protocols, subtitle renderers) that every start would map and relocate, while only
// movies and recordings need them.
#define QUORVANE_FFMPEG_FUNCTIONS(X)                                                               \
  X(av_audio_fifo_alloc)                                                                           \
  X(av_audio_fifo_free)                                                                            \
  X(av_audio_fifo_read)                                                                            \
  X(av_audio_fifo_size)                                                                            \
  X(av_audio_fifo_write)                                                                           \
  X(av_channel_layout_copy)                                                                        \
  X(av_channel_layout_default)                                                                     \
  X(av_dict_free)                                                                                  \
  X(av_dict_get)                                                                                   \
  X(av_dict_set)                                                                                   \
  X(av_dict_set_int)                                                                               \
  X(av_find_best_stream)                                                                           \
  X(av_find_input_format)                                                                          \
  X(av_frame_alloc)                                                                                \
  X(av_frame_free)                                                                                 \
  X(av_frame_get_buffer)                                                                           \
  X(av_frame_make_writable)                                                                        \
  X(av_frame_move_ref)                                                                             \
  X(av_frame_unref)                                                                                \
  X(av_gettime_relative)                                                                           \
  X(av_image_fill_arrays)                                                                          \
  X(av_image_get_buffer_size)                                                                      \
  X(av_interleaved_write_frame)                                                                    \
  X(av_log_get_level)                                                                              \
  X(av_log_set_level)                                                                              \
  X(av_opt_set)                                                                                    \
  X(av_packet_alloc)                                                                               \
  X(av_packet_clone)                                                                               \
  X(av_packet_free)                                                                                \
  X(av_packet_rescale_ts)                                                                          \
  X(av_packet_unref)                                                                               \
  X(av_read_frame)                                                                                 \
  X(av_rescale)                                                                                    \
  X(av_rescale_q)                                                                                  \
  X(av_seek_frame)                                                                                 \
  X(av_stream_get_side_data)                                                                       \
  X(av_strerror)                                                                                   \
  X(av_usleep)                                                                                     \
  X(av_write_frame)                                                                                \
  X(av_write_trailer)                                                                              \
  X(avcodec_alloc_context3)                                                                        \
  X(avcodec_find_decoder)                                                                          \
  X(avcodec_find_encoder)                                                                          \
  X(avcodec_find_encoder_by_name)                                                                  \
  X(avcodec_flush_buffers)                                                                         \
  X(avcodec_free_context)                                                                          \
  X(avcodec_open2)                                                                                 \
  X(avcodec_parameters_from_context)                                                               \
  X(avcodec_parameters_to_context)                                                                 \
  X(avcodec_receive_frame)                                                                         \
  X(avcodec_receive_packet)                                                                        \
  X(avcodec_send_frame)                                                                            \
  X(avcodec_send_packet)                                                                           \
  X(avformat_alloc_output_context2)                                                                \
  X(avformat_close_input)                                                                          \
  X(avformat_find_stream_info)                                                                     \
  X(avformat_free_context)                                                                         \
  X(avformat_new_stream)                                                                           \
  X(avformat_open_input)                                                                           \
  X(avformat_write_header)                                                                         \
  X(avio_closep)                                                                                   \
  X(avio_flush)                                                                                    \
  X(avio_open)                                                                                     \
  X(swr_alloc_set_opts2)                                                                           \
  X(swr_convert)                                                                                   \
  X(swr_free)                                                                                      \
  X(swr_init)                                                                                      \
  X(sws_freeContext)                                                                               \
  X(sws_getCoefficients)                                                                           \
  X(sws_getContext)                                                                                \
  X(sws_scale)                                                                                     \
  X(sws_setColorspaceDetails)

namespace quorvane {

// FFmpeg's libraries, opened on first use. When one cannot be opened, every function fails as
// FFmpeg reports failures (a negative error code, a null object), and loadError() says why.
struct MediaLibraries {
#define QUORVANE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  QUORVANE_FFMPEG_FUNCTIONS(QUORVANE_FFMPEG_POINTER)
#undef QUORVANE_FFMPEG_POINTER

  // Empty once the libraries are open.
  QString loadError;

  // Opens the libraries of these file names, in this order, and finds the functions in them.
  static MediaLibraries open(const std::vector<const char *> &names);
};

// The functions, loaded once (thread-safe).
const MediaLibraries &ffmpeg();

} // namespace quorvane
