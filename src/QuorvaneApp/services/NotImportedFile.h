#pragma once

#include <QString>

namespace quorvane {

// A file found in a watched folder that is not imported: its name as shown (a name that is not
// valid text has replacement characters) and why, as the import said it. The status row turns
// the reason into a sentence.
struct NotImportedFile {
  // The reason of a file whose name is not valid text, which no path can name.
  static inline const QString nameNotTextReason = QStringLiteral("name is not valid text");

  QString name;
  QString reason;

  bool operator==(const NotImportedFile &) const = default;
};

} // namespace quorvane
