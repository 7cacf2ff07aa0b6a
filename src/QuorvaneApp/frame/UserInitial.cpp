/*
 * Reads the current user's full name from the passwd entry and reduces a name to its upper-cased
 * first grapheme.
 */
#include "QuorvaneApp/frame/UserInitial.h"

#include <QTextBoundaryFinder>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace quorvane::UserInitial {

QString initial(const QString &fullName) {
  if (fullName.isEmpty())
    return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, fullName);
  const qsizetype end = finder.toNextBoundary();
  // A boundary at 0 or below gives no grapheme, so the first code unit is used.
  const QString first = end > 0 ? fullName.left(end) : fullName.left(1);
  // QString::toUpper applies the locale-independent full case mapping.
  return first.toUpper();
}

QString fullNameFromGecos(const QString &gecos) {
  return gecos.section(QLatin1Char(','), 0, 0).trimmed();
}

QString fullUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf() returns -1 when the system states no limit.
  if (size <= 0)
    size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd *found = nullptr;
  // getpwuid_r() returns 0 with a null result when no entry matches, so both are tested. The
  // entry's strings lie in buffer, so the name is copied into a QString before buffer is
  // destroyed.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_gecos)
    return {};
  return fullNameFromGecos(QString::fromLocal8Bit(found->pw_gecos));
}

} // namespace quorvane::UserInitial
