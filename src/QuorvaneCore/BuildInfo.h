#pragma once

#include <QString>

namespace quorvane::BuildInfo {

// The project's version as the build names it (CMake's project version); the command line,
// the About tab and the package all show this one.
QString version();

} // namespace quorvane::BuildInfo
