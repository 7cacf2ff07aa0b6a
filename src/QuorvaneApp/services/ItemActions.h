#pragma once

#include "LibraryKit/ShareResolver.h"
#include "PersistenceKit/ScreenshotItem.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;
class Banner;
class DesktopShare;
class LibraryStore;
class ScreenshotRepository;
class SearchIndexUpkeep;
class ThumbnailLoader;
class UserWrites;

// What the user does to items: Inbox, favourite and deletion state, permanent deletion, the
// image on the clipboard, the file in the file manager, and per-item facts the views show.
// A failure is told in the banner. Main thread only.
class ItemActions : public QObject {
  Q_OBJECT

public:
  ItemActions(AppServices &hub, Banner &banner, SearchIndexUpkeep &index, UserWrites &writes,
              DesktopShare &desktop, QObject *parent = nullptr);

  // Each write waits for a busy store without holding up the window (see UserWrites).
  void archive(const QList<QUuid> &ids);
  void moveToInbox(const QList<QUuid> &ids);
  void toggleFavorite(const QList<QUuid> &ids);
  // `done` gets the ids that went, once every one has its answer (at once when the store is
  // free).
  void moveToRecentlyDeleted(const QList<QUuid> &ids,
                             std::function<void(const QList<QUuid> &)> done = {});
  void restore(const QList<QUuid> &ids);
  // Index entry first, then the record; the files and the cached image go only once the
  // record deletion was committed.
  void permanentlyDelete(const QList<QUuid> &ids,
                         std::function<void(const QList<QUuid> &)> done = {});
  void emptyRecentlyDeleted();
  static int daysRemaining(const ScreenshotItem &item, int retentionDays,
                           const QDateTime &now = QDateTime::currentDateTime());
  void copyImage(const QUuid &id);
  void showInFileManager(const QUuid &id);
  QFuture<std::optional<double>> videoDuration(const QUuid &id);
  Q_INVOKABLE static QString formatDuration(double seconds);
  static std::optional<QSizeF> hoverVideoSize(const ScreenshotItem &item);
  static QString shareFilename(const ScreenshotItem &item);
  QList<ShareResolver::Candidate> shareCandidates(const QList<ScreenshotItem> &items) const;
  // The absolute path of an item's file inside the library; none when the stored path is
  // empty or leads outside the library.
  std::optional<QString> managedPath(const QString &relPath) const;
  Banner &banner() { return *banner_; }

signals:
  void durationsChanged();

private:
  QList<ScreenshotItem> items(const QList<QUuid> &ids) const;
  void removeFromIndex(const QList<QUuid> &ids);
  void reindexSoon(const ScreenshotItem &item);
  void removeItemFiles(const ScreenshotItem &item) const;

  AppServices &hub_;
  Banner *banner_;
  SearchIndexUpkeep *index_;
  UserWrites *writes_;
  DesktopShare *desktopShare_;
  const LibraryStore *library_;
  ScreenshotRepository *screenshots_;
  ThumbnailLoader *thumbnails_;
  QHash<QUuid, double> durationCache_;
};

} // namespace quorvane
