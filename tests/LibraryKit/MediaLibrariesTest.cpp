#include "LibraryKit/MediaLibraries.h"

#include <gtest/gtest.h>

using quorvane::MediaLibraries;

// FFmpeg's libraries are opened at run time; a system without them (or with a broken one)
// must get failures FFmpeg's callers already handle, not a jump through a null pointer.
TEST(MediaLibrariesTest, WhatCannotBeOpenedFailsLikeFfmpegAndSaysWhy) {
  struct Case {
    const char *name;
    std::vector<const char *> libraries;
    const char *said;
  };
  const Case cases[] = {
      {"library missing", {"libquorvane-no-such-library.so.1"}, "libquorvane-no-such-library"},
      {"functions missing", {"libz.so.1"}, "is missing from FFmpeg's libraries"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MediaLibraries media = MediaLibraries::open(c.libraries);
    EXPECT_TRUE(media.loadError.contains(QLatin1String(c.said))) << media.loadError.toStdString();

    AVFormatContext *format = nullptr;
    EXPECT_LT(media.avformat_open_input(&format, "file:/nowhere.mov", nullptr, nullptr), 0);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(media.av_frame_alloc(), nullptr);
    EXPECT_EQ(media.avcodec_find_encoder_by_name("libx264"), nullptr);
    EXPECT_EQ(media.av_rescale(10, 2, 1), 0);
    AVFrame *frame = nullptr;
    media.av_frame_free(&frame); // a void function does nothing
    char text[64] = {};
    EXPECT_LT(media.av_strerror(-1, text, sizeof text), 0);
  }
}

TEST(MediaLibrariesTest, TheInstalledLibrariesOpenWithEveryFunction) {
  const MediaLibraries &media = quorvane::ffmpeg();
  ASSERT_TRUE(media.loadError.isEmpty()) << media.loadError.toStdString();
  AVDictionary *options = nullptr;
  ASSERT_GE(media.av_dict_set(&options, "format_whitelist", "mov", 0), 0);
  const AVDictionaryEntry *entry = media.av_dict_get(options, "format_whitelist", nullptr, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->value, "mov");
  media.av_dict_free(&options);
  EXPECT_EQ(options, nullptr);
  EXPECT_NE(media.avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
}
