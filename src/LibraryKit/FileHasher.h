#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::FileHasher {

// Files are hashed in pieces of this size, never read whole.
inline constexpr qint64 readChunkSize = 1024 * 1024;

// SHA-256 of a file as 64 lower-case hex characters. Throws FileSystemError when the file
// cannot be opened or read.
QString sha256(const QString &filePath);

// The same for the first `length` bytes of the file; throws FileSystemError as above, and when
// the file is shorter.
QString sha256(const QString &filePath, qint64 length);

// The same text form for bytes in memory.
QString sha256(const QByteArray &bytes) noexcept;

} // namespace quorvane::FileHasher
