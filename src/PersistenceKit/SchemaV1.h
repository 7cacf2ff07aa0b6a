#pragma once

#include <QList>
#include <QString>

namespace quorvane {

// Library store schema, version 1.0.0.
//
// Representation, the same in every table:
// - a table per record type, named after it; a column per stored field, named after it;
// - identifiers: TEXT, the canonical 36-character upper-case form (uuidString in
//   QuorvaneCore/Uuid.h); every record's `id` is its PRIMARY KEY (AppSettingsRecord: `key`);
// - moments: INTEGER, UTC milliseconds since 1970-01-01 (storedMillis in Sqlite.h);
// - Booleans: INTEGER 0/1; byte strings: BLOB; lists of text: a JSON array in TEXT;
//   absent optional values: NULL;
// - a to-one link is a `<name>ID` column on the record that holds it (ScreenshotItem.stackID,
//   OCRResult.screenshotID, ...) with a foreign key whose ON DELETE gives the delete rule;
//   to-many lists are the rows that point back (no column on the "many" side's owner).
// The version is kept twice: PRAGMA user_version and the schema_meta row "version".
namespace SchemaV1 {

inline constexpr int userVersion = 1;
inline const QString versionIdentifier = QStringLiteral("1.0.0");

// The fourteen record tables in their declared order.
const QList<QString> &models();

// Statements that create every table and index (for an empty database).
const QList<QString> &ddl();

// Indexes added after stores were first written: a store opened without one gains it, with no
// version change, and older builds still open the store. Also the last statements of ddl().
struct Index {
  QString name;
  QString sql;
};
const QList<Index> &laterIndexes();

} // namespace SchemaV1
} // namespace quorvane
