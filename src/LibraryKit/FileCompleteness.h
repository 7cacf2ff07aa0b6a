#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::FileCompleteness {

// Whether a picture or movie file holds all of itself, as its own structure says: closing a file
// does not prove that it is finished (a tool may write half, close, and add the rest later).
enum class Verdict {
  complete, // its structure ends where the file does (or further data follows its end)
  cutShort, // the file ends before its structure does
  notKnown, // a format not looked into here, or a structure too damaged to tell
};

// JPEG: the markers are followed to the end-of-image marker. PNG: the chunks to IEND. WebP: the
// RIFF size. HEIF and QuickTime/MP4: the top-level boxes fit the file and the one that
// describes the content (meta, moov) is there. Other formats are not known. Reads the file (the
// whole of a JPEG, the box and chunk headers of the others); never fails.
Verdict check(const QString &path);

// The same for bytes in memory.
Verdict checkBytes(const QByteArray &bytes);

// Whether bytes begin as a picture or a movie does (JPEG, PNG, GIF, TIFF, BMP, WebP, the ISO
// media boxes, Matroska/WebM): a file that does is a capture by itself.
bool startsLikeMedia(const QByteArray &head);
// The same for the first bytes of a file; false when it cannot be read.
bool startsLikeMedia(const QString &path);

} // namespace quorvane::FileCompleteness
