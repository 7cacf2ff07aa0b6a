#pragma once

#include <QString>

#include <optional>

namespace quorvane::FileNames {

// Largest file name (in UTF-8 bytes) this code writes; most Linux file systems allow 255.
inline constexpr int maxNameBytes = 255;

// A file name for a file written into one of our folders, built from a title. A title that is
// absent, empty or blank falls back to `fallback`. "/" becomes "-", and so does ":" unless
// `keepColon`; control characters and other separators are dropped; leading dots and spaces
// are dropped so the file is never hidden; the base is shortened (never inside a character)
// so the whole name, with "." + extension, stays under maxNameBytes.
QString fromTitle(const std::optional<QString> &title, const QString &fallback,
                  const QString &extension, bool keepColon = false);

// The absolute path of `relative` inside `root`, or none when the relative path is empty,
// absolute, or leads outside the root (through ".." or a symbolic link on the way).
std::optional<QString> resolveInside(const QString &root, const QString &relative);

} // namespace quorvane::FileNames
