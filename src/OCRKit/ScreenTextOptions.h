#pragma once

namespace quorvane::ScreenTextImage {

// How screen text is told from its background.
struct Options {
  int cell = 8;         // the background is decided per cell of this size
  int inkContrast = 40; // a pixel this far from its cell's background is ink
  // Grainy regions are pictures, left unread. Lossy compression (JPEG) rings around text with
  // the same grain, so such images are read whole.
  bool findPictures = true;
};

// The grey below which a pixel of a prepared image is ink.
int inkBelow(const Options &options = {});

} // namespace quorvane::ScreenTextImage
