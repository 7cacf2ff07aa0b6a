#pragma once

#include <QString>

namespace quorvane::UserInitial {

// The first grapheme of a full name, upper-cased with full case mapping (so "ß" gives "SS"
// and a letter with a combining accent keeps its accent); empty for an empty name.
QString initial(const QString &fullName);

// The full-name part of a passwd comment field: the text before the first comma, trimmed.
QString fullNameFromGecos(const QString &gecos);

// The current user's full name from the passwd entry; empty when the account has none.
QString fullUserName();

} // namespace quorvane::UserInitial
