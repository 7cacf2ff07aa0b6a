#pragma once

#include <QString>

#include <cstdint>

namespace quorvane::CountText {

// "1 screenshot", "0 screenshots", "12 screenshots".
QString screenshots(std::int64_t count);

} // namespace quorvane::CountText
