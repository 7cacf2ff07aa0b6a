/*
 * Maps each reason kind to a short untranslated key and back through one table, and builds the
 * translated sentence from kind and detail on demand. The two directions treat the unknown
 * differently: a kind without a row gets the key "unexpected", while an unknown key gives no kind
 * at all. Old free-text reasons are matched against fixed English strings and come out as the same
 * kind and detail pair.
 */
#include "ImportReason.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {

using Kind = ImportReason::Kind;

// Both lookups scan these rows, so a new kind needs its own row and a larger array size; without a
// row its key would read back as unexpected. Changing a key's spelling makes text saved under the
// old one unknown to kindFromKey().
constexpr std::array<std::pair<Kind, const char *>, 18> keys{{
    {Kind::none, "none"},
    {Kind::vanished, "vanished"},
    {Kind::neverFinished, "neverFinished"},
    {Kind::empty, "empty"},
    {Kind::cutShort, "cutShort"},
    {Kind::unreadable, "unreadable"},
    {Kind::readFailed, "readFailed"},
    {Kind::changed, "changed"},
    {Kind::alreadyImported, "alreadyImported"},
    {Kind::interrupted, "interrupted"},
    {Kind::itemGone, "itemGone"},
    {Kind::libraryFiles, "libraryFiles"},
    {Kind::store, "store"},
    {Kind::nameNotText, "nameNotText"},
    {Kind::notAFile, "notAFile"},
    {Kind::brokenLink, "brokenLink"},
    {Kind::noExtension, "noExtension"},
    {Kind::unexpected, "unexpected"},
}};

// The system's words inside our sentence: one line, without a full stop of its own.
QString quoted(const QString &detail) {
  // Collapsing whitespace first also trims the end, so a full stop before a newline is found:
  // "Disk full.\n" becomes "Disk full".
  QString text = detail.simplified();
  while (text.endsWith(u'.'))
    text.chop(1);
  return text;
}

} // namespace

QString ImportReason::sentence() const {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // left without a sentence.
  switch (kind) {
  case Kind::none:
  case Kind::alreadyImported:
    return {};
  case Kind::vanished:
    return tr("The file disappeared before it was imported.");
  case Kind::neverFinished:
    return tr("The file never finished being written.");
  case Kind::empty:
    return tr("The file is empty.");
  case Kind::cutShort:
    return tr("The file ends before its picture does: it was not written whole.");
  case Kind::unreadable:
    return tr("The file is not a readable image or video.");
  case Kind::readFailed:
    // Without a detail the plain sentence is used, which avoids empty brackets.
    return detail.isEmpty() ? tr("The file could not be read.")
                            : tr("The file could not be read (%1).").arg(quoted(detail));
  case Kind::changed:
    return tr("The file changed while it was being imported.");
  case Kind::interrupted:
    return tr("The import was interrupted.");
  case Kind::itemGone:
    return tr("Its item is no longer in the library.");
  case Kind::libraryFiles:
    return tr("The file could not be put into the library (%1).").arg(quoted(detail));
  case Kind::store:
    return tr("The library could not save the item (%1).").arg(quoted(detail));
  case Kind::nameNotText:
    return tr("The name is not valid text: rename the file.");
  case Kind::notAFile:
    return tr("It is not a file that can hold a picture (a pipe, a socket or a device).");
  case Kind::brokenLink:
    return tr("It is a link that leads nowhere or round in a loop.");
  case Kind::noExtension:
    return tr("The name has no extension such as .png: add one to import the file.");
  case Kind::unexpected:
    return detail.isEmpty() ? tr("The import failed.")
                            : tr("The import failed (%1).").arg(quoted(detail));
  }
  return {};
}

QString ImportReason::logText() const {
  // The detail goes in unaltered here, line breaks and full stops included, unlike in sentence().
  return detail.isEmpty() ? key(kind) : key(kind) + QStringLiteral(": ") + detail;
}

QString ImportReason::key(Kind kind) {
  for (const auto &[k, text] : keys)
    if (k == kind)
      return QString::fromLatin1(text);
  return QStringLiteral("unexpected");
}

std::optional<ImportReason::Kind> ImportReason::kindFromKey(const QString &key) {
  for (const auto &[k, text] : keys)
    if (key == QLatin1String(text))
      return k;
  return std::nullopt;
}

ImportReason ImportReason::fromLegacyText(const QString &text) {
  static const std::array<std::pair<const char *, Kind>, 6> fixed{{
      {"file disappeared before import", Kind::vanished},
      {"file never finished writing", Kind::neverFinished},
      {"not a readable image or video", Kind::unreadable},
      {"file changed while it was being imported", Kind::changed},
      {"already imported from this file", Kind::alreadyImported},
      {"name is not valid text", Kind::nameNotText},
  }};
  // Only the whole text counts, case included; a fixed text with anything added falls through to
  // the checks below.
  for (const auto &[legacy, kind] : fixed)
    if (text == QLatin1String(legacy))
      return {kind};
  const QLatin1String readPrefix("couldn't read file: ");
  // "couldn't read file: Permission denied" becomes readFailed with the detail "Permission
  // denied".
  if (text.startsWith(readPrefix))
    return {Kind::readFailed, text.mid(readPrefix.size())};
  return {Kind::unexpected, text};
}

} // namespace quorvane
