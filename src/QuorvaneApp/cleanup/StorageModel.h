#pragma once

#include "QuorvaneApp/services/StorageReport.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// The Storage & Cleanup screen: the last storage report and the cleanup actions on it. The
// report is a snapshot taken when the screen is made, after each of its own actions and, while
// it says texts are still being read, when the reading stops; an older analysis that finishes
// after a newer one was asked for is dropped.
class StorageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
  Q_PROPERTY(QVariantList stats READ stats NOTIFY reportChanged)
  Q_PROPERTY(bool showRecommendation READ showRecommendation NOTIFY reportChanged)
  Q_PROPERTY(QString recommendationText READ recommendationText NOTIFY reportChanged)
  Q_PROPERTY(bool showEmptyTrash READ showEmptyTrash NOTIFY reportChanged)
  Q_PROPERTY(bool showDuplicates READ showDuplicates NOTIFY reportChanged)
  Q_PROPERTY(QVariantList duplicateGroups READ duplicateGroups NOTIFY reportChanged)
  Q_PROPERTY(bool showTiny READ showTiny NOTIFY reportChanged)
  Q_PROPERTY(QVariantList tinyItems READ tinyItems NOTIFY reportChanged)
  Q_PROPERTY(QString tinyMoveText READ tinyMoveText NOTIFY reportChanged)
  Q_PROPERTY(bool showTidy READ showTidy NOTIFY reportChanged)
  Q_PROPERTY(bool showPending READ showPending NOTIFY reportChanged)
  Q_PROPERTY(QString pendingText READ pendingText NOTIFY reportChanged)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)

public:
  // Which blocks the screen shows for a report.
  struct Blocks {
    bool recommendation = false;
    bool emptyTrash = false;
    bool duplicates = false;
    bool tiny = false;
    bool tidy = false;
    bool pending = false; // some texts are still being read
    bool operator==(const Blocks &) const = default;
  };

  explicit StorageModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  static QString bytes(std::int64_t count); // decimal units, as file managers show sizes
  static QString recommendationTextFor(const StorageReport &report);
  static Blocks blocksFor(const StorageReport &report);
  static QString moveGroupText(qsizetype groupSize);
  static QString moveTinyText(qsizetype count);
  static QString confirmTitleFor(qsizetype count);
  static QString pendingTextFor(std::int64_t count);

  const std::optional<StorageReport> &report() const { return report_; }
  bool hasReport() const { return report_.has_value(); }
  QVariantList stats() const;
  bool showRecommendation() const { return blocks().recommendation; }
  QString recommendationText() const;
  bool showEmptyTrash() const { return blocks().emptyTrash; }
  bool showDuplicates() const { return blocks().duplicates; }
  QVariantList duplicateGroups() const;
  bool showTiny() const { return blocks().tiny; }
  QVariantList tinyItems() const;
  QString tinyMoveText() const;
  bool showTidy() const { return blocks().tidy; }
  bool showPending() const { return blocks().pending; }
  QString pendingText() const;
  QString confirmTitle() const { return confirmTitleFor(trashSnapshot_.size()); }
  const QList<QUuid> &trashSnapshot() const { return trashSnapshot_; }

  // Asks for a new analysis; the report on screen stays until it arrives.
  Q_INVOKABLE void refresh();
  // Moves every item of the shown group but its first (the newest) to Recently Deleted.
  Q_INVOKABLE void moveGroupDuplicates(int groupIndex);
  // Moves all tiny items of the shown report to Recently Deleted.
  Q_INVOKABLE void moveAllTiny();
  // The confirmation opens: takes the items now in Recently Deleted; only they are deleted.
  Q_INVOKABLE void beginEmptyTrash();
  // Deletes for good the items taken when the confirmation opened that are still in Recently
  // Deleted, then refreshes.
  Q_INVOKABLE void confirmEmptyTrash();
  Q_INVOKABLE void cancelEmptyTrash();

signals:
  void reportChanged();
  void confirmChanged();

private:
  void rewire();
  Blocks blocks() const { return report_ ? blocksFor(*report_) : Blocks(); }
  void moveToRecentlyDeleted(const QList<ScreenshotItem> &items);

  AppWiring wiring_;
  std::optional<StorageReport> report_;
  quint64 refreshToken_ = 0;
  QList<QUuid> trashSnapshot_;
};

} // namespace quorvane
