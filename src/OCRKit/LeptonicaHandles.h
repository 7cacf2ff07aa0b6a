#pragma once

#include <QRect>

#include <leptonica/allheaders.h>

#include <optional>

namespace quorvane::ScreenTextImage {

// Owners of leptonica's images and box lists, freed when they go out of scope.
struct Pix {
  PIX *pix = nullptr;
  explicit Pix(PIX *p = nullptr) : pix(p) {}
  ~Pix() {
    if (pix)
      pixDestroy(&pix);
  }
  Pix(const Pix &) = delete;
  Pix &operator=(const Pix &) = delete;
};

struct Boxes {
  BOXA *boxa = nullptr;
  explicit Boxes(BOXA *b) : boxa(b) {}
  ~Boxes() {
    if (boxa)
      boxaDestroy(&boxa);
  }
  Boxes(const Boxes &) = delete;
  Boxes &operator=(const Boxes &) = delete;
  int count() const { return boxa ? boxaGetCount(boxa) : 0; }
  QRect at(int i) const {
    l_int32 x = 0, y = 0, w = 0, h = 0;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    return QRect(x, y, w, h);
  }
};

// The bounds of the ink of `image` inside `area`, in the image's coordinates; none when the area
// holds no ink.
inline std::optional<QRect> inkBounds(PIX *image, const QRect &area) {
  BOX *clip = boxCreate(area.x(), area.y(), area.width(), area.height());
  Pix clipped(pixClipRectangle(image, clip, nullptr));
  boxDestroy(&clip);
  BOX *tight = nullptr;
  if (!clipped.pix || pixClipToForeground(clipped.pix, nullptr, &tight) != 0 || !tight)
    return std::nullopt;
  l_int32 x = 0, y = 0, w = 0, h = 0;
  boxGetGeometry(tight, &x, &y, &w, &h);
  boxDestroy(&tight);
  return QRect(area.x() + x, area.y() + y, w, h);
}

} // namespace quorvane::ScreenTextImage
