#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the hover preview goes on the screen, in screen coordinates (top-left origin).
namespace quorvane::PreviewFrame {

enum class Placement { centered, besideLeft, besideRight };

// Margin kept from the visible screen and from the anchor window beside it.
inline constexpr double edgeMargin = 14;
// The width a preview beside a window may always scale into, however narrow the screen.
inline constexpr double besideMinimumWidth = 200;
// How far outside its card the pointer may be and still count as on it.
inline constexpr double pointerSlack = 4;

// The preview's frame for content of `content` size on a screen whose visible part is
// `visible`, next to the `anchor` window's frame or centred. Scaled without an upper limit;
// centred vertically on the visible part. Empty for empty content.
QRectF compute(const QSizeF &content, const QRectF &visible, const QRectF &anchor,
               Placement placement);

// Whether the pointer (in the window's coordinates) lies on the card's frame grown by
// pointerSlack; an empty frame stands for no recorded frame and always passes.
bool pointerOnCard(const QPointF &pointer, const QRectF &cardFrame);

} // namespace quorvane::PreviewFrame
