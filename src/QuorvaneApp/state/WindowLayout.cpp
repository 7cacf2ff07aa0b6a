/*
 * Converts window layouts to and from their stored names and computes the frame each one takes on
 * a screen.
 */
#include "QuorvaneApp/state/WindowLayout.h"

#include <algorithm>

namespace quorvane {

QString toString(WindowLayout layout) {
  switch (layout) {
  case WindowLayout::full:
    return QStringLiteral("full");
  case WindowLayout::panelLeft:
    return QStringLiteral("panelLeft");
  case WindowLayout::panelRight:
    return QStringLiteral("panelRight");
  }
  return {};
}

std::optional<WindowLayout> windowLayoutFromString(const QString &text) {
  // Comparing through toString() keeps a single spelling of each name; a new layout must join this
  // list or its name never parses.
  for (WindowLayout l : {WindowLayout::full, WindowLayout::panelLeft, WindowLayout::panelRight}) {
    if (toString(l) == text)
      return l;
  }
  return std::nullopt;
}

QRectF WindowFrames::target(WindowLayout layout, const QRectF &v) {
  switch (layout) {
  case WindowLayout::panelLeft:
    return QRectF(v.left(), v.top(), panelWidth, v.height());
  case WindowLayout::panelRight:
    return QRectF(v.right() - panelWidth, v.top(), panelWidth, v.height());
  case WindowLayout::full: {
    // A 1920 by 1080 area at 0, 0 gives 1240 by 780 at 340, 150; a 1000 by 700 area is filled.
    const double w = std::min(v.width(), fullWidth);
    const double h = std::min(v.height(), fullHeight);
    return QRectF(v.center().x() - w / 2, v.center().y() - h / 2, w, h);
  }
  }
  return {};
}

} // namespace quorvane
