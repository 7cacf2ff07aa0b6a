#include "FileHasher.h"

#include "FileSystemError.h"

#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane::FileHasher {

namespace {

// SHA-256 through libcrypto: several times faster than a portable implementation on processors
// with SHA instructions, and every file is hashed twice on import (source and verified copy).
class Sha256 {
public:
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("SHA-256 unavailable");
  }
  void add(const char *data, qint64 size) {
    if (EVP_DigestUpdate(context_.get(), data, size_t(size)) != 1)
      throw std::runtime_error("SHA-256 failed");
  }
  QString hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
      throw std::runtime_error("SHA-256 failed");
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest), int(length)).toHex());
  }

private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> context_;
};

} // namespace

namespace {

QString hashFile(const QString &filePath, std::optional<qint64> length) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly))
    throw FileSystemError(FileSystemError::Action::open, filePath, file.errorString());

  Sha256 hash;
  QByteArray buffer(readChunkSize, Qt::Uninitialized);
  qint64 left = length.value_or(std::numeric_limits<qint64>::max());
  while (left > 0) {
    const qint64 count = file.read(buffer.data(), std::min<qint64>(buffer.size(), left));
    if (count < 0) {
      const QString reason = file.errorString();
      file.close();
      throw FileSystemError(FileSystemError::Action::read, filePath, reason);
    }
    if (count == 0)
      break;
    hash.add(buffer.constData(), count);
    left -= count;
  }
  file.close();
  if (length && left > 0)
    throw FileSystemError(FileSystemError::Action::read, filePath, FileSystemError::endedEarly());
  return hash.hex();
}

} // namespace

QString sha256(const QString &filePath) {
  return hashFile(filePath, std::nullopt);
}

QString sha256(const QString &filePath, qint64 length) {
  return hashFile(filePath, std::max<qint64>(length, 0));
}

QString sha256(const QByteArray &bytes) noexcept {
  try {
    Sha256 hash;
    hash.add(bytes.constData(), bytes.size());
    return hash.hex();
  } catch (...) {
    return {};
  }
}

} // namespace quorvane::FileHasher
