/*
 * Names a crop after its source and saves it as a PNG, with a random tag to keep crops of one
 * title apart. The path is handed back only after the commit succeeded.
 */
#include "QuorvaneApp/viewer/CropFiles.h"

#include "QuorvaneApp/services/FileNames.h"

#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QUuid>

namespace quorvane::CropFiles {

QString fileName(const std::optional<QString> &title, const QString &tag) {
  const QString tail = QStringLiteral("(cropped) %1.png").arg(tag);
  // The sanitiser caps "<base>.<tail>"; the name uses a space where it puts the dot.
  QString name = FileNames::fromTitle(title, QStringLiteral("Screenshot"), tail);
  // Takes off the tail and its dot, 21 characters for a six-digit tag, leaving the shortened
  // title.
  name.chop(tail.size() + 1);
  return name + QLatin1Char(' ') + tail;
}

QString newTag() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
}

std::optional<QString> write(const QImage &image, const QString &folder,
                             const std::optional<QString> &title) {
  if (image.isNull())
    return std::nullopt;
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + fileName(title, newTag());
  // Data goes to a temporary file that replaces the target at commit, so a failed write leaves no
  // partial PNG.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return std::nullopt;
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    file.cancelWriting();
    return std::nullopt;
  }
  if (!file.commit())
    return std::nullopt;
  return path;
}

} // namespace quorvane::CropFiles
