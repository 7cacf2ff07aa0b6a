#pragma once

#include <QImage>
#include <QString>

#include <optional>

// How the viewer's crops are named and written (into AppServices::cropsFolder()). Crops stay in the
// folder after they were imported.
namespace quorvane::CropFiles {

// "<title> (cropped) <tag>.png": the title cleaned into a file name ("Screenshot" without
// one) and shortened so the whole name fits the file system; `tag` is six hex digits.
QString fileName(const std::optional<QString> &title, const QString &tag);

// A fresh tag from a new UUID: its first six upper-case hex digits.
QString newTag();

// Writes the image as a PNG under a new name in the folder (made when missing), all or
// nothing; the path, or none when it could not be written.
std::optional<QString> write(const QImage &image, const QString &folder,
                             const std::optional<QString> &title);

} // namespace quorvane::CropFiles
