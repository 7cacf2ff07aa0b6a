#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace quorvane::ui::AppIcon {

// The application's icon: the logo mark in paper ivory on a forest rounded square. Unlike the
// mark in the views, its stroke grows with the size, so the icon reads the same in a launcher
// at 256 pixels and in a window list at 16.
inline constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage render(int size);
// The same drawing as an SVG document (the scalable theme icon).
QString svg();
// Every PNG size, for the window icon.
QIcon icon();

} // namespace quorvane::ui::AppIcon
