#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace quorvane {

// Why a file found in a watched folder was not imported (or not imported yet), as a value: its
// kind, and for the kinds that carry one the system's or the library's own words. Turned into a
// translated sentence only where it is shown.
struct ImportReason {
  Q_DECLARE_TR_FUNCTIONS(ImportReason)

public:
  enum class Kind {
    none,
    vanished,        // the file disappeared before it was imported
    neverFinished,   // still being written when the wait ended
    empty,           // 0 bytes
    cutShort,        // it ends before its picture or movie does
    unreadable,      // not a readable image or video
    readFailed,      // detail: the system's reason
    changed,         // written to again while it was being imported
    alreadyImported, // the file its own item was made from (not shown)
    interrupted,     // the import stopped before it ended
    itemGone,        // a file made again whose item is gone
    libraryFiles,    // the copy, its check or the preview; detail: the library's message
    store,           // the item could not be saved; detail: the store's message
    nameNotText,     // a name no path can name
    notAFile,        // a pipe, socket or device under a picture's name
    brokenLink,      // a link that leads nowhere, or round in a loop
    noExtension,     // a name without an extension that says what the file is
    unexpected,      // anything else; detail: what was said
  };

  Kind kind = Kind::none;
  QString detail;

  ImportReason() = default;
  ImportReason(Kind kind, QString detail = {}) : kind(kind), detail(std::move(detail)) {}

  bool isNone() const { return kind == Kind::none; }
  bool operator==(const ImportReason &) const = default;

  // One translated sentence for the user.
  QString sentence() const;
  // For the log and for failure messages in tests: the kind's key, then the detail.
  QString logText() const;

  // The stored form of a kind, and back (none for an unknown key).
  static QString key(Kind kind);
  static std::optional<Kind> kindFromKey(const QString &key);
  // A reason stored as text by earlier versions: its kind when it was one of the fixed texts,
  // else unexpected with the text as its detail.
  static ImportReason fromLegacyText(const QString &text);
};

} // namespace quorvane
