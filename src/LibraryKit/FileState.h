#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quorvane {

// What tells a file that was written to again: its identity, size and modification time.
struct FileState {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1; // no file has it
  qint64 modifiedNs = 0;
  bool operator==(const FileState &) const = default;

  // None when the file cannot be looked at.
  static std::optional<FileState> of(const QString &path);
};

} // namespace quorvane
