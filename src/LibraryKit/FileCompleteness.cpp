#include "FileCompleteness.h"

#include <QFile>

#include <QList>

#include <algorithm>
#include <cstring>
#include <optional>

namespace quorvane::FileCompleteness {

namespace {

// The file's bytes: all of them in memory for a small file, read where asked for a large one.
// A file is never mapped: a writer that cuts it short while it is looked at would end the
// process with SIGBUS.
class Bytes {
public:
  explicit Bytes(QByteArray whole) : whole_(std::move(whole)), size_(whole_.size()) {}
  Bytes(QFile *file, qint64 size) : file_(file), size_(size) {}

  qint64 size() const { return size_; }
  // All of the bytes, or none when the file is read piece by piece.
  const uchar *data() const {
    return file_ ? nullptr : reinterpret_cast<const uchar *>(whole_.constData());
  }

  bool copy(qint64 at, void *out, qint64 length) const {
    if (at < 0 || length < 0 || at + length > size_)
      return false;
    if (!file_) {
      std::memcpy(out, whole_.constData() + at, size_t(length));
      return true;
    }
    return file_->seek(at) && file_->read(static_cast<char *>(out), length) == length;
  }
  std::optional<quint32> be32(qint64 at) const {
    uchar v[4];
    if (!copy(at, v, 4))
      return std::nullopt;
    return (quint32(v[0]) << 24) | (quint32(v[1]) << 16) | (quint32(v[2]) << 8) | quint32(v[3]);
  }
  std::optional<quint32> le32(qint64 at) const {
    uchar v[4];
    if (!copy(at, v, 4))
      return std::nullopt;
    return quint32(v[0]) | (quint32(v[1]) << 8) | (quint32(v[2]) << 16) | (quint32(v[3]) << 24);
  }
  bool startsWith(qint64 at, const char *text, qint64 length) const {
    char v[16];
    return length <= qint64(sizeof v) && copy(at, v, length) &&
           std::memcmp(v, text, size_t(length)) == 0;
  }

private:
  QByteArray whole_;
  QFile *file_ = nullptr;
  qint64 size_ = 0;
};

// Files up to this size are read whole; a JPEG larger than this is not looked into.
constexpr qint64 wholeReadLimit = 128 * 1024 * 1024;

// Markers follow one another up to the first scan; each scan's entropy-coded data runs to the
// next marker that is not a restart marker (a 0xFF in the data is followed by 0x00). A
// progressive image has several scans with tables between them.
Verdict jpeg(const Bytes &bytes) {
  if (!bytes.data())
    return Verdict::notKnown;
  struct {
    const uchar *data;
    qint64 size;
  } b{bytes.data(), bytes.size()};
  qint64 at = 2;
  for (;;) {
    // Fill bytes and bytes a damaged writer left between segments are passed over.
    const void *next = at < b.size ? std::memchr(b.data + at, 0xFF, size_t(b.size - at)) : nullptr;
    if (!next)
      return Verdict::cutShort;
    at = static_cast<const uchar *>(next) - b.data;
    while (at < b.size && b.data[at] == 0xFF)
      ++at;
    if (at >= b.size)
      return Verdict::cutShort;
    const uchar marker = b.data[at++];
    if (marker == 0xD9)
      return Verdict::complete;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
      continue; // no length follows
    if (at + 2 > b.size)
      return Verdict::cutShort;
    const qint64 length = (qint64(b.data[at]) << 8) | b.data[at + 1];
    if (length < 2)
      return Verdict::notKnown;
    at += length;
    if (at > b.size)
      return Verdict::cutShort;
    if (marker != 0xDA)
      continue;
    // The scan's data, up to the marker that ends it.
    for (;;) {
      const void *ff = at < b.size ? std::memchr(b.data + at, 0xFF, size_t(b.size - at)) : nullptr;
      if (!ff)
        return Verdict::cutShort;
      at = static_cast<const uchar *>(ff) - b.data;
      if (at + 1 >= b.size)
        return Verdict::cutShort;
      const uchar after = b.data[at + 1];
      if (after == 0x00 || (after >= 0xD0 && after <= 0xD7) || after == 0xFF) {
        at += after == 0xFF ? 1 : 2;
        continue;
      }
      break; // a marker: read above
    }
  }
}

Verdict png(const Bytes &b) {
  qint64 at = 8;
  for (;;) {
    const std::optional<quint32> length = b.be32(at);
    if (!length || at + 8 > b.size())
      return Verdict::cutShort;
    if (*length > 0x7FFFFFFFu)
      return Verdict::notKnown;
    const bool end = b.startsWith(at + 4, "IEND", 4);
    at += 12 + qint64(*length);
    if (at > b.size())
      return Verdict::cutShort;
    if (end)
      return Verdict::complete;
  }
}

Verdict webp(const Bytes &b) {
  const std::optional<quint32> riffSize = b.le32(4);
  if (!riffSize)
    return Verdict::cutShort;
  return 8 + qint64(*riffSize) <= b.size() ? Verdict::complete : Verdict::cutShort;
}

// ISO base media files: the top-level boxes must fit the file, and the box that says what the
// data is (meta for HEIF pictures, moov for movies) must be among them; a movie written with
// its moov at the end has none until it is finished.
Verdict isoMedia(const Bytes &b) {
  const bool heif = b.startsWith(8, "heic", 4) || b.startsWith(8, "heix", 4) ||
                    b.startsWith(8, "mif1", 4) || b.startsWith(8, "msf1", 4) ||
                    b.startsWith(8, "avif", 4) || b.startsWith(8, "heim", 4) ||
                    b.startsWith(8, "heis", 4) || b.startsWith(8, "hevc", 4);
  const char *needed = heif ? "meta" : "moov";
  bool found = false;
  qint64 at = 0;
  while (at < b.size()) {
    const std::optional<quint32> size32 = b.be32(at);
    if (!size32 || at + 8 > b.size())
      return Verdict::cutShort;
    found = found || b.startsWith(at + 4, needed, 4);
    qint64 size = *size32;
    if (size == 1) {
      const std::optional<quint32> high = b.be32(at + 8);
      const std::optional<quint32> low = b.be32(at + 12);
      if (!high || !low)
        return Verdict::cutShort;
      size = (qint64(*high) << 32) | *low;
      if (size < 16)
        return Verdict::notKnown;
    } else if (size == 0) {
      // The last box runs to the end of the file, wherever that is now.
      return found ? Verdict::notKnown : Verdict::cutShort;
    } else if (size < 8) {
      return Verdict::notKnown;
    }
    if (size > b.size() - at)
      return Verdict::cutShort;
    at += size;
  }
  return found ? Verdict::complete : Verdict::cutShort;
}

Verdict checkWith(const Bytes &b) {
  uchar head[3] = {};
  if (b.copy(0, head, 3) && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return jpeg(b);
  if (b.startsWith(0, "\x89PNG\r\n\x1a\n", 8))
    return png(b);
  if (b.startsWith(0, "RIFF", 4) && b.startsWith(8, "WEBP", 4))
    return webp(b);
  if (b.startsWith(4, "ftyp", 4))
    return isoMedia(b);
  return Verdict::notKnown;
}

} // namespace

Verdict checkBytes(const QByteArray &bytes) {
  return checkWith(Bytes(bytes));
}

Verdict check(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
    return Verdict::notKnown;
  const qint64 size = file.size();
  if (size > wholeReadLimit)
    return checkWith(Bytes(&file, size));
  const QByteArray whole = file.read(size);
  if (whole.size() != size)
    return Verdict::notKnown; // changed while read: the next look decides
  return checkWith(Bytes(whole));
}

bool startsLikeMedia(const QByteArray &head) {
  static const QList<QByteArray> signatures{
      QByteArray("\xFF\xD8\xFF", 3),
      QByteArray("\x89PNG\r\n\x1a\n", 8),
      QByteArray("GIF8"),
      QByteArray("II*\0", 4),
      QByteArray("MM\0*", 4),
      QByteArray("\x1A\x45\xDF\xA3", 4),
      QByteArray("BM"),
  };
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
    return true;
  if (head.mid(4, 4) == "ftyp")
    return true;
  return std::any_of(signatures.cbegin(), signatures.cend(),
                     [&](const QByteArray &signature) { return head.startsWith(signature); });
}

bool startsLikeMedia(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && startsLikeMedia(file.read(16));
}

} // namespace quorvane::FileCompleteness
