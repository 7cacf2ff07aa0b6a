#pragma once

// The stream parameters a screen-cast reader offers PipeWire, built in C: SPA's builder macros
// are C99 compound literals.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct spa_pod;

// The raw RGB layouts a reader takes (32-bit pixels with or without alpha), any size, at most
// `maxFramesPerSecond`. Writes into `buffer` and returns the pod, NULL when it is too small.
const struct spa_pod *quorvane_pw_video_formats(uint8_t *buffer, uint32_t size,
                                                int maxFramesPerSecond);
// Metadata the reader reads: the header's flags and the picture's crop (a window's stream is a
// larger picture with the window in a part of it). `which` is 0 for the header, 1 for the crop.
const struct spa_pod *quorvane_pw_meta(uint8_t *buffer, uint32_t size, int which);
// Buffers the reader can map itself (shared memory or memfd).
const struct spa_pod *quorvane_pw_mappable_buffers(uint8_t *buffer, uint32_t size);

#ifdef __cplusplus
}
#endif
