#pragma once

#include "PersistenceKit/ScreenshotItem.h"

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quorvane {

class AppServices;
class Banner;
class OrganizationRepository;
class SearchIndexUpkeep;

// What a drag of an item out of the app carries, and what a project card accepts when items
// are dropped on it. Main thread only.
class ItemDrag : public QObject {
  Q_OBJECT

public:
  static inline const QString screenshotIDType = QStringLiteral("com.quorvane.app.screenshot-id");
  static inline const QString dragsFolderName = QStringLiteral("Drags");

  // Empties the drags folder (in the background): copies of an earlier run are of no use.
  ItemDrag(AppServices &hub, Banner &banner, SearchIndexUpkeep &index,
           OrganizationRepository &organization, QString cachesRoot, QObject *parent = nullptr);
  ~ItemDrag() override;

  QString dragsFolder() const;
  static QString dragFilename(const ScreenshotItem &item);
  // What a drag of one item carries: the file (a named copy in the drags folder, else the
  // managed original) and the item's id under screenshotIDType. Null for an unknown item.
  // The copy is made in the background (one per item, older names removed) and appears under
  // its name complete; an unchanged copy is reused.
  std::unique_ptr<QMimeData> dragMimeData(const QUuid &id);
  // For tests: the one thread that makes drag copies and empties the drags folder.
  QThreadPool &dragCopies() { return dragCopies_; }
  // The same for a QML Drag: "text/uri-list" and screenshotIDType.
  Q_INVOKABLE QVariantMap dragData(const QString &id);
  // Starts dragging an item out of a card, on the next turn of the event loop and owned here:
  // the card may be destroyed while the drag runs (the rail switches the content to Projects
  // under the pointer), and the drag carries on. Nothing starts once the button is up.
  Q_INVOKABLE void startDrag(const QString &id);
  bool dragging() const { return dragging_; }
  // True when at least one payload carries an item id; the items join the project later.
  bool handleProjectDrop(const QList<const QMimeData *> &payloads, const QString &projectName);
  Banner &banner() { return *banner_; }

private:
  QList<ScreenshotItem> items(const QList<QUuid> &ids) const;
  std::optional<QString> managedPath(const QString &relPath) const;
  void reindexSoon(const ScreenshotItem &item);

  AppServices &hub_;
  Banner *banner_;
  SearchIndexUpkeep *index_;
  OrganizationRepository *organization_;
  QString cachesRoot_;
  bool dragging_ = false;
  QThreadPool dragCopies_; // one thread; a copy or clean-up never waits on the main thread
};

} // namespace quorvane
