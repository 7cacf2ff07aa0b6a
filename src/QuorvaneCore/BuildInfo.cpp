#include "BuildInfo.h"

namespace quorvane::BuildInfo {

QString version() {
  return QStringLiteral(QUORVANE_VERSION);
}

} // namespace quorvane::BuildInfo
