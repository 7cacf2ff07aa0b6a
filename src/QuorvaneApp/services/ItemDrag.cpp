// What a drag of an item carries and what a project card accepts (ItemDrag).
#include "QuorvaneApp/services/ItemDrag.h"

#include "PersistenceKit/OrganizationRepository.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SearchIndexUpkeep.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/FileNames.h"

#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace quorvane {

ItemDrag::ItemDrag(AppServices &hub, Banner &banner, SearchIndexUpkeep &index,
                   OrganizationRepository &organization, QString cachesRoot, QObject *parent)
    : QObject(parent), hub_(hub), banner_(&banner), index_(&index), organization_(&organization),
      cachesRoot_(std::move(cachesRoot)) {
  // With one thread the jobs run one after another, so two drags of the same item never work in
  // its folder at the same time.
  dragCopies_.setMaxThreadCount(1);
  // Copies made for drags of an earlier run are of no use now.
  dragCopies_.start([folder = dragsFolder()] { QDir(folder).removeRecursively(); });
}

// Lets queued copies finish, so closing can take as long as they do. The jobs hold their own
// copies of the paths and do not use this object.
ItemDrag::~ItemDrag() {
  dragCopies_.waitForDone();
}

QList<ScreenshotItem> ItemDrag::items(const QList<QUuid> &ids) const {
  return hub_.items(ids);
}

std::optional<QString> ItemDrag::managedPath(const QString &relPath) const {
  return hub_.itemActions().managedPath(relPath);
}

void ItemDrag::reindexSoon(const ScreenshotItem &item) {
  index_->reindexSoon(item);
}

QString ItemDrag::dragsFolder() const {
  return cachesRoot_ + QLatin1Char('/') + dragsFolderName;
}

// Works from the title even when the original name has an extension, unlike the name used for
// sharing. A changed title therefore gives a new file name, and the copy job removes the old one.
QString ItemDrag::dragFilename(const ScreenshotItem &item) {
  return FileNames::fromTitle(item.title, item.originalFilename, item.fileType);
}

std::unique_ptr<QMimeData> ItemDrag::dragMimeData(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty())
    return nullptr;
  const ScreenshotItem &item = found.first();
  const std::optional<QString> source = managedPath(item.managedRelPath);

  // One folder per item, so two items with one title never replace each other's copy.
  const QString folder = dragsFolder() + QLatin1Char('/') + uuidString(item.id);
  const QString name = dragFilename(item);
  const QString destination = folder + QLatin1Char('/') + name;
  // Doubles as the switch between the two ways below: while it is empty, a named copy is made.
  // Otherwise the drag falls back to the original, or to the id alone when the path did not
  // resolve.
  QString error;
  if (!source)
    error = QStringLiteral("the item's file is outside the library");
  else if (!QDir().mkpath(folder))
    error = QStringLiteral("cannot create ") + folder;

  auto data = std::make_unique<QMimeData>();
  if (error.isEmpty()) {
    // The drop target reads the file only after the drag ends; the copy is made meanwhile,
    // off the main thread, under a hidden name renamed into place when complete.
    dragCopies_.start([source = *source, folder, name] {
      const QString destination = folder + QLatin1Char('/') + name;
      const QFileInfo original(source);
      const QFileInfo existing(destination);
      // A copy is reused when its size matches and it is no older than the original. A copy from
      // 10:05 serves an original from 10:00, but once the original is rewritten at 10:10 it is
      // made again.
      const bool current = existing.exists() && existing.size() == original.size() &&
                           existing.lastModified() >= original.lastModified();
      // One copy per item: a name left by an earlier title goes.
      for (const QString &other : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (other != name || !current)
          QFile::remove(folder + QLatin1Char('/') + other);
      // Checked after the loop, so files under other names are removed even when the copy is
      // reused.
      if (current)
        return;
      // Neither the copy nor the rename replaces an existing file. The loop above lists hidden
      // files too, so a partial left by a broken run, or an outdated copy, is cleared first and
      // does not block this one.
      const QString partial = folder + QStringLiteral("/.partial-") + name;
      QFile file(source);
      if (!file.copy(partial) || !QFile::rename(partial, destination)) {
        QFile::remove(partial);
        qCCritical(logActions, "Drag copy failed: %s", qUtf8Printable(file.errorString()));
      }
    });
    data->setUrls({QUrl::fromLocalFile(destination)});
  } else {
    qCCritical(logActions, "Drag copy failed, using original: %s", qUtf8Printable(error));
    if (source)
      data->setUrls({QUrl::fromLocalFile(*source)});
  }
  // Set in both cases, so a drop on a project card works even if no file could be offered.
  data->setData(screenshotIDType, uuidString(item.id).toUtf8());
  return data;
}

// Goes through the same path as a native drag, so calling it also starts the background copy. An
// id that does not parse or has no item gives an empty map.
QVariantMap ItemDrag::dragData(const QString &id) {
  QVariantMap map;
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid)
    return map;
  const std::unique_ptr<QMimeData> data = dragMimeData(*uuid);
  if (!data)
    return map;
  QStringList urls;
  for (const QUrl &url : data->urls())
    urls.append(url.toString());
  // The uri-list format separates its entries with CRLF. The key is left out when there is no
  // file, so targets are not offered an empty list.
  if (!urls.isEmpty())
    map.insert(QStringLiteral("text/uri-list"), urls.join(QStringLiteral("\r\n")));
  map.insert(screenshotIDType, QString::fromUtf8(data->data(screenshotIDType)));
  return map;
}

void ItemDrag::startDrag(const QString &id) {
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid || dragging_)
    return;
  QMetaObject::invokeMethod(
      this,
      [this, itemID = *uuid] {
        // Both conditions are tested again because time has passed since the call. Two calls in
        // one turn both get past the first test, and the second may be delivered while the first
        // drag runs. Testing before the data is built also avoids a copy for a plain click.
        if (dragging_ || !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
          return;
        std::unique_ptr<QMimeData> data = dragMimeData(itemID);
        if (!data)
          return;
        // The drag object belongs to the services, never to the card that started it.
        auto *drag = new QDrag(this);
        // The drag takes ownership of the data, hence the release.
        drag->setMimeData(data.release());
        dragging_ = true;
        // Returns only when the drag has ended, and events may be handled meanwhile; the flag
        // around it keeps a second drag from starting.
        drag->exec(Qt::CopyAction);
        dragging_ = false;
      },
      Qt::QueuedConnection);
}

bool ItemDrag::handleProjectDrop(const QList<const QMimeData *> &payloads,
                                 const QString &projectName) {
  bool accepted = false;
  for (const QMimeData *payload : payloads) {
    if (!payload || !payload->hasFormat(screenshotIDType))
      continue;
    // Set before the id is read, so a payload with a malformed id still counts as accepted
    // although nothing is added for it.
    accepted = true;
    // The payloads belong to the caller and may be gone on the later turn, so the id is taken out
    // now.
    const QByteArray bytes = payload->data(screenshotIDType);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding takes place on conversion to the string, so the error test must come after this
    // line. Each payload has its own decoder, so one bad payload does not spoil the next.
    const QString text = decoder(bytes);
    if (decoder.hasError())
      continue;
    const std::optional<QUuid> id = parseUuid(text.trimmed());
    if (!id)
      continue;
    // The membership is added on a later turn, as the drop itself must return at once.
    QMetaObject::invokeMethod(
        this,
        [this, itemID = *id, projectName] {
          // The item is looked up on the later turn, and one that has gone by then is skipped
          // quietly.
          const QList<ScreenshotItem> found = items({itemID});
          if (found.isEmpty())
            return;
          std::optional<Project> project;
          try {
            // The card gives a name, but the membership needs the project's id. A store error is
            // told; a name that matches no project ends without a message.
            project = organization_->findProject(projectName);
          } catch (const StoreError &error) {
            ActionFailure::report(
                this,
                tr("The screenshot could not be added to the project: %1").arg(error.message()));
            return;
          }
          if (!project)
            return;
          // The write may have to wait for a busy store, so it carries the ids by value.
          hub_.userWrites().run(
              [organization = organization_, itemID, projectID = project->id] {
                organization->add(itemID, projectID);
              },
              [this, itemID](const std::optional<QString> &failure) {
                if (failure) {
                  ActionFailure::report(
                      this,
                      tr("The screenshot could not be added to the project: %1").arg(*failure));
                  return;
                }
                // Read again once the membership is stored, so the index is updated from the
                // item's state after the change. A failed write leaves the index as it was.
                const QList<ScreenshotItem> current = items({itemID});
                if (!current.isEmpty())
                  reindexSoon(current.first());
              });
        },
        Qt::QueuedConnection);
  }
  return accepted;
}

} // namespace quorvane
