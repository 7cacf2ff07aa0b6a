#pragma once

#include <QString>

#include <optional>

namespace quorvane::WriteAccess {

// Why imports cannot work when the store file, the folder it lives in (its journal is written
// beside it) or the library folder cannot be written: a sentence naming the first one found,
// or none. An empty store path (a store in memory) is not checked.
std::optional<QString> problem(const QString &storePath, const QString &libraryRoot);

} // namespace quorvane::WriteAccess
