#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace quorvane::ScreenshotHeuristics {

// Three shapes only: rejected (false, false), screenshot (true, true) and other file
// (!screenshotsOnly, false).
struct Verdict {
  bool isCandidate = false;
  bool looksLikeScreenshot = false;
  bool operator==(const Verdict &) const = default;
};

// Lower-case, NFC name fragments of screenshot and screen-recording files in several languages,
// in the order they are tried. Built once; safe to call from several threads.
const QStringList &screenshotNamePatterns();

// Whole-name patterns (matched against the file name without its extension) of the captures
// of this desktop's screenshot tools whose names say nothing of a screenshot, such as
// Flameshot's "2026-12-14_17-27.png". Set when watching starts, from the tools' settings; read
// on every watcher's queue.
void setToolNamePatterns(const QList<QRegularExpression> &patterns);
QList<QRegularExpression> toolNamePatterns();

// Whole-name patterns, like the tools' above, of tools that have no setting to read: scrot's
// default "2026-12-16-014221_1600x1000_scrot.png" and its "_000" for a name already taken,
// grim's "20261216_21h24m05s_grim.png" and grimshot's "2026-12-16T21:24:05,123456789+01:00.png".
const QList<QRegularExpression> &fixedToolNamePatterns();

// Judges one file of a watched folder: hidden/temporary names, then the extension (lower-cased,
// must be in `allowedExtensions`, which holds lower-case extensions without the dot), then the
// ignore patterns (plain substrings, case-insensitive), then the screen-capture mark, then the
// name patterns. White space at the end of a name is no part of its extension ("shot.png " is a
// png). Never fails; reads nothing but the file's header. `nativePath` is the file's path as the
// file system spells it, for a name that is not valid text, which `path` (its name shown with
// replacement characters) cannot open: the mark is read there.
Verdict evaluate(const QString &path, const QSet<QString> &allowedExtensions,
                 const QStringList &ignorePatterns, bool screenshotsOnly,
                 const QByteArray &nativePath = {});

// The same by the name alone, reading nothing: for a file that must not be opened (a pipe).
Verdict evaluateByName(const QString &path, const QSet<QString> &allowedExtensions,
                       const QStringList &ignorePatterns, bool screenshotsOnly);

// The extension of a file name: the text after its last dot, lower-cased, without white space at
// the end; empty when there is none.
QString extensionOf(const QString &name);

// True when the file carries the screen-capture mark or its name matches a pattern or a tool's
// name pattern. `lowered`
// is the file name already lower-cased (NFC); computed from `path` when absent.
bool isScreenshot(const QString &path, const std::optional<QString> &lowered = std::nullopt);

// The screen-capture mark: a PNG whose "Software" text key names a screenshot tool. Only the
// chunks before the image data are read; anything unreadable counts as no mark.
bool hasScreenCaptureMark(const QString &path);
bool hasScreenCaptureMark(QIODevice &file);

// Name comparison form: NFC, then full Unicode lower case.
QString foldedName(const QString &name);

} // namespace quorvane::ScreenshotHeuristics
