#pragma once

// Banners whose heading, line or button are in colours over the photograph (yellow, red, orange
// and green headings; red, blue, yellow and purple buttons with white or dark labels), in rows of
// their own: those the recogniser was measured on while it was changed, and others from other
// seeds that were not.

#include "OcrScreens.h"

namespace quorvane::ocrbench {

inline QList<Screenshot> colourBannerScreens() {
  QList<Screenshot> shots;
  for (quint32 seed = 201; seed < 209; ++seed) {
    Screenshot shot = fromPage(test::colourBannerPage(seed % 2, seed % 4 < 2 ? 1.0 : 2.0, seed));
    shot.group = QStringLiteral("colour banners");
    shots.append(shot);
  }
  return shots;
}

// Every heading colour light and dark, once at 1x and once at 2x; the photograph is darkened
// behind the text on even seeds, so here dark pages have it too.
inline QList<Screenshot> heldOutColourBannerScreens() {
  QList<Screenshot> shots;
  for (quint32 seed = 1201; seed < 1209; ++seed) {
    const bool dark = (seed / 4) % 2 == 1;
    Screenshot shot = fromPage(test::colourBannerPage(dark, seed % 3 == 0 ? 2.0 : 1.0, seed));
    shot.name = QStringLiteral("new-") + shot.name;
    shot.kind = QStringLiteral("new ") + shot.kind;
    shot.group = QStringLiteral("new colour banners");
    shots.append(shot);
  }
  return shots;
}

} // namespace quorvane::ocrbench
