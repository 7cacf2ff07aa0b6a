#pragma once

#include "LibraryKit/ImportReason.h"

#include <QString>

namespace quorvane {

// A file found in a watched folder that is not imported: its name as shown (a name that is not
// valid text has replacement characters) and why. The status row turns the reason into words.
struct NotImportedFile {
  QString name;
  ImportReason reason;

  bool operator==(const NotImportedFile &) const = default;
};

} // namespace quorvane
