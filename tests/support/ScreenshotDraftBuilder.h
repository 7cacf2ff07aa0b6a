#pragma once

// A screenshot record ready to import, with defaults so a test states only what it is about.

#include "PersistenceKit/ScreenshotRepository.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace quorvane::test {

class ScreenshotDraftBuilder {
public:
  // shot.png in Originals/, 1280 x 800, 1000 bytes, captured now, with a content hash no other
  // draft shares (so any number of them import as new items).
  ScreenshotDraftBuilder() {
    draft_.contentHash = QUuid::createUuid().toString(QUuid::WithoutBraces);
    draft_.fileSize = 1000;
    draft_.width = 1280;
    draft_.height = 800;
    draft_.captureDate = QDateTime::currentDateTimeUtc();
    named(QStringLiteral("shot.png"));
  }

  // The original file's name; the type follows its suffix, and the file lies in Originals/
  // under that name unless storedAt says where.
  ScreenshotDraftBuilder &named(const QString &filename) {
    draft_.originalFilename = filename;
    draft_.fileType = QFileInfo(filename).suffix().toLower();
    if (!storedAtSet_)
      draft_.managedRelPath = QStringLiteral("Originals/") + filename;
    return *this;
  }
  // The path inside the library.
  ScreenshotDraftBuilder &storedAt(const QString &relPath) {
    draft_.managedRelPath = relPath;
    storedAtSet_ = true;
    return *this;
  }
  ScreenshotDraftBuilder &hash(const QString &contentHash) {
    draft_.contentHash = contentHash;
    return *this;
  }
  ScreenshotDraftBuilder &bytes(std::int64_t fileSize) {
    draft_.fileSize = fileSize;
    return *this;
  }
  ScreenshotDraftBuilder &size(std::int64_t width, std::int64_t height) {
    draft_.width = width;
    draft_.height = height;
    return *this;
  }
  ScreenshotDraftBuilder &type(const QString &fileType) {
    draft_.fileType = fileType;
    return *this;
  }
  ScreenshotDraftBuilder &captured(const QDateTime &when) {
    draft_.captureDate = when;
    return *this;
  }
  ScreenshotDraftBuilder &fromApp(const std::optional<QString> &name,
                                  const std::optional<QString> &bundleID = std::nullopt) {
    draft_.sourceAppName = name;
    draft_.sourceBundleID = bundleID;
    return *this;
  }
  // Where the file was before the library took it in.
  ScreenshotDraftBuilder &importedFrom(const QString &sourcePath) {
    draft_.originalSourcePath = sourcePath;
    return *this;
  }

  ScreenshotDraft build() const { return draft_; }
  operator ScreenshotDraft() const { return draft_; }

private:
  ScreenshotDraft draft_;
  bool storedAtSet_ = false;
};

} // namespace quorvane::test
