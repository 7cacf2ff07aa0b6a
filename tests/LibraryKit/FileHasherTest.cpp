#include "LibraryKit/FileHasher.h"
#include "LibraryKit/FileSystemError.h"

#include "LibraryTestSupport.h"
#include "TempHome.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace quorvane;
using quorvane::test::QuorvaneTest;

namespace {
const QString kEmptySha256 =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

class FileHasherTest : public QuorvaneTest {};

TEST_F(FileHasherTest, FileHashEqualsTheHashOfItsBytesAtChunkBoundaries) {
  const qint64 chunk = FileHasher::readChunkSize;
  for (qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, chunk + 1, 3 * chunk + 12345}) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
      bytes[i] = char((i * 131 + 7) & 0xFF);
    const QString path = temp.path(QStringLiteral("file-%1.bin").arg(size));
    quorvane::test::writeFile(path, bytes);

    const QString hash = FileHasher::sha256(path);
    SCOPED_TRACE(size);
    EXPECT_EQ(hash, FileHasher::sha256(bytes));
    // Stored content hashes stay what they have always been.
    EXPECT_EQ(hash, QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch());
  }
  EXPECT_EQ(FileHasher::sha256(QByteArray()), kEmptySha256);
  EXPECT_EQ(FileHasher::sha256(QByteArray("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(FileHasherTest, MissingFileOrFolderThrowsAFileSystemError) {
  const QString missing = temp.path(QStringLiteral("nothing-here.png"));
  try {
    FileHasher::sha256(missing);
    FAIL() << "expected an error";
  } catch (const FileSystemError &error) {
    EXPECT_EQ(error.path(), missing);
    EXPECT_TRUE(error.message().contains(QStringLiteral("nothing-here.png")));
  }
  // A folder opens but cannot be read.
  EXPECT_THROW(FileHasher::sha256(temp.root()), FileSystemError);
}
