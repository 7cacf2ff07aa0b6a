#pragma once

#include <QRect>

#include <leptonica/allheaders.h>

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

} // namespace quorvane::ScreenTextImage
