#pragma once

#include <QList>
#include <QString>

namespace quorvane::SystemCategories {

struct Definition {
  QString name;
  QString icon; // symbol name, mapped to an icon glyph by the views
};

// The fixed categories every library has, in the order they are created. Their names are stored
// and sent to the AI provider in English.
const QList<Definition> &all();

// A category's name as the views show it: a fixed category's in the user's language, any other
// as the user wrote it.
QString displayName(const QString &name);

} // namespace quorvane::SystemCategories
