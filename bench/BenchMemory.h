#pragma once

// Resident memory of this process, for the benchmarks that report a peak.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>

namespace quorvane::bench {

// A "Key:" line of /proc/self/status in KiB (VmRSS:, VmHWM:), or -1.
inline qint64 statusKiB(const QByteArray &key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith(key))
      return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Hands freed heap back first, so the peak is measured from what the process really holds.
inline void resetPeak() {
  malloc_trim(0);
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

} // namespace quorvane::bench
