/*
 * Takes a storage report from an asynchronous analysis, turns it into the texts, tiles and
 * visibility flags of a cleanup screen, and runs the cleanup actions chosen there. What is shown
 * derives from the one stored report, and refresh alone replaces it. A move or deletion acts on
 * items by id and asks for a new report from its completion callback. Emptying the trash takes two
 * steps: beginEmptyTrash records the ids that the question counts, then confirmEmptyTrash deletes
 * those still there or cancelEmptyTrash forgets them.
 */
#include "QuorvaneApp/cleanup/StorageModel.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/shared/FactText.h"

#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StoreError.h"
#include "QuorvaneCore/Uuid.h"

#include <QPointer>
#include <QSet>
#include <QVariantMap>

namespace quorvane {

namespace {

// Groups of 3 and 2 items give 2 + 1 = 3. Each group must hold at least one item, since an empty
// one would lower the sum.
qsizetype duplicateCount(const StorageReport &report) {
  qsizetype count = 0;
  for (const QList<ScreenshotItem> &group : report.duplicateGroups)
    count += group.size() - 1; // every item but the first, which stays
  return count;
}

// The fields shared by duplicate and tiny tiles; the callers add their own label. An empty title
// counts as none, so the help text falls back to the file name.
QVariantMap tile(const ScreenshotItem &item) {
  QVariantMap tile;
  tile[QStringLiteral("id")] = uuidString(item.id);
  tile[QStringLiteral("relPath")] =
      item.thumbnailRelPath ? *item.thumbnailRelPath : item.managedRelPath;
  tile[QStringLiteral("help")] =
      item.title && !item.title->isEmpty() ? *item.title : item.originalFilename;
  return tile;
}

} // namespace

StorageModel::StorageModel(QObject *parent) : QObject(parent), wiring_([this] { rewire(); }) {
  // Started in the body because wiring_ is the first field: the report and the token that rewire
  // uses are built after it.
  wiring_.start();
}

void StorageModel::rewire() {
  // A report that says texts are still being read is taken again once the reading stops, so
  // the captures it left out are compared.
  if (AppServices *services = wiring_.services()) {
    OCRProcessor *ocr = &services->ocr();
    wiring_.track(connect(ocr, &OCRProcessor::isDrainingChanged, this, [this, ocr] {
      if (!ocr->isDraining() && report_ && report_->pendingTextCount > 0)
        refresh();
    }));
  }
  // A new hub means a new library: its report replaces the old one.
  refresh();
}

QString StorageModel::bytes(std::int64_t count) {
  return FactText::fileSize(count);
}

// Kinds with nothing to report are left out of the sentence. One group of three and two trashed
// items give "2 look like duplicates · 2 await permanent deletion", followed by the bytes.
QString StorageModel::recommendationTextFor(const StorageReport &report) {
  QStringList parts;
  if (!report.duplicateGroups.isEmpty())
    parts << tr("%n look like duplicates", nullptr, int(duplicateCount(report)));
  if (!report.tinyItems.isEmpty())
    parts << tr("%n look accidental", nullptr, int(report.tinyItems.size()));
  if (report.trashCount > 0)
    parts << tr("%n await permanent deletion", nullptr, int(report.trashCount));
  return tr("%1 — up to %2 recoverable.")
      .arg(parts.join(QStringLiteral(" · ")), bytes(report.recoverableBytes()));
}

StorageModel::Blocks StorageModel::blocksFor(const StorageReport &report) {
  Blocks blocks;
  blocks.recommendation = report.recoverableBytes() >= 1;
  // Tied to the recommendation: trashed items with no recoverable bytes do not offer this action,
  // though they still keep the tidy block hidden below.
  blocks.emptyTrash = blocks.recommendation && report.trashCount >= 1;
  blocks.duplicates = !report.duplicateGroups.isEmpty();
  blocks.tiny = !report.tinyItems.isEmpty();
  blocks.pending = report.pendingTextCount > 0;
  // Nothing to clean up is not known while texts are still being read.
  blocks.tidy = !blocks.duplicates && !blocks.tiny && report.trashCount == 0 && !blocks.pending;
  return blocks;
}

// The first item stays, so a group of four offers to move 3. This must agree with
// moveGroupDuplicates.
QString StorageModel::moveGroupText(qsizetype groupSize) {
  return tr("Move %n to Recently Deleted", nullptr, int(groupSize - 1));
}

QString StorageModel::moveTinyText(qsizetype count) {
  return tr("Move All %n to Recently Deleted", nullptr, int(count));
}

QString StorageModel::confirmTitleFor(qsizetype count) {
  return tr("Permanently delete %1?").arg(CountText::screenshots(count));
}

// The plural lookup takes an int, so a larger count is capped at INT_MAX instead of being narrowed
// to a wrong number.
QString StorageModel::pendingTextFor(std::int64_t count) {
  return tr("Reading the text of %n screenshots — they are compared with the others once it is "
            "read.",
            nullptr, int(std::min<std::int64_t>(count, INT_MAX)));
}

QString StorageModel::pendingText() const {
  return report_ && report_->pendingTextCount > 0 ? pendingTextFor(report_->pendingTextCount)
                                                  : QString();
}

QVariantList StorageModel::stats() const {
  if (!report_)
    return {};
  const StorageReport &r = *report_;
  auto card = [](const QString &title, const QString &value, const QString &detail,
                 const QString &symbol) {
    return QVariantMap{{QStringLiteral("title"), title},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("detail"), detail},
                       {QStringLiteral("symbol"), symbol}};
  };
  return {card(tr("Library"), QString::number(r.totalCount), bytes(r.totalBytes),
               QStringLiteral("photo.on.rectangle")),
          card(tr("Thumbnails"), bytes(r.thumbnailBytes), tr("previews & cache"),
               QStringLiteral("rectangle.stack")),
          card(tr("Markdown"), QString::number(r.markdownCount), tr("converted"),
               QStringLiteral("text.badge.checkmark")),
          card(tr("Recently Deleted"), QString::number(r.trashCount), bytes(r.trashBytes),
               QStringLiteral("trash"))};
}

QString StorageModel::recommendationText() const {
  return report_ ? recommendationTextFor(*report_) : QString();
}

// Groups keep the order of the report, because moveGroupDuplicates takes a position in this list
// as its index. The first tile is the one marked to keep, matching the item that the move skips.
QVariantList StorageModel::duplicateGroups() const {
  QVariantList groups;
  if (!report_)
    return groups;
  for (const QList<ScreenshotItem> &group : report_->duplicateGroups) {
    QVariantList tiles;
    for (qsizetype i = 0; i < group.size(); ++i) {
      QVariantMap t = tile(group[i]);
      t[QStringLiteral("keep")] = i == 0;
      t[QStringLiteral("label")] = i == 0 ? tr("Newest — keep") : tr("Duplicate");
      tiles << t;
    }
    groups << QVariantMap{{QStringLiteral("items"), tiles},
                          {QStringLiteral("moveText"), moveGroupText(group.size())}};
  }
  return groups;
}

QVariantList StorageModel::tinyItems() const {
  QVariantList tiles;
  if (!report_)
    return tiles;
  for (const ScreenshotItem &item : report_->tinyItems) {
    QVariantMap t = tile(item);
    // The label is the size in pixels, which shows why the item counts as tiny.
    t[QStringLiteral("label")] = QStringLiteral("%1×%2").arg(item.width).arg(item.height);
    tiles << t;
  }
  return tiles;
}

QString StorageModel::tinyMoveText() const {
  return report_ ? moveTinyText(report_->tinyItems.size()) : QString();
}

void StorageModel::refresh() {
  // Taken before the services are checked, so losing them also outdates an analysis still under
  // way. With two calls numbered 5 and 6, the result of 5 is ignored even if it arrives last.
  const quint64 token = ++refreshToken_;
  AppServices *services = wiring_.services();
  if (!services) {
    // Without services there is no library to describe, so the old report goes; the signal is sent
    // only if there was one.
    if (report_) {
      report_.reset();
      emit reportChanged();
    }
    return;
  }
  whenFinished(this, services->analyzeStorage(), [this, token](const StorageReport &report) {
    if (token != refreshToken_)
      return; // a newer analysis was asked for meanwhile
    report_ = report;
    emit reportChanged();
  });
}

void StorageModel::moveToRecentlyDeleted(const QList<ScreenshotItem> &items) {
  AppServices *services = wiring_.services();
  if (!services)
    return;
  QList<QUuid> ids;
  for (const ScreenshotItem &item : items)
    ids << item.id;
  // With nothing to move, such as a group of one, the report is still taken again.
  if (ids.isEmpty())
    return refresh();
  services->itemActions().moveToRecentlyDeleted(
      ids, [self = QPointer<StorageModel>(this)](const QList<QUuid> &) {
        if (self)
          self->refresh();
      });
}

void StorageModel::moveGroupDuplicates(int groupIndex) {
  // The index comes from QML and may belong to a report that has since been replaced by a shorter
  // one.
  if (!report_ || groupIndex < 0 || groupIndex >= report_->duplicateGroups.size())
    return;
  moveToRecentlyDeleted(report_->duplicateGroups[groupIndex].mid(1));
}

void StorageModel::moveAllTiny() {
  if (report_)
    moveToRecentlyDeleted(report_->tinyItems);
}

void StorageModel::beginEmptyTrash() {
  // Cleared first, so that a failed read leaves the question counting zero items, not those of an
  // earlier opening.
  trashSnapshot_.clear();
  if (AppServices *services = wiring_.services()) {
    try {
      for (const ScreenshotItem &item : services->screenshots().fetchRecentlyDeleted())
        trashSnapshot_ << item.id;
    } catch (const StoreError &error) {
      ActionFailure::report(services,
                            tr("Recently Deleted could not be read: %1").arg(error.message()));
    }
  }
  emit confirmChanged();
}

void StorageModel::confirmEmptyTrash() {
  // Copied before the snapshot is cleared. If A, B and C were counted, then B was restored and D
  // deleted, the ids below are A and C.
  const QSet<QUuid> taken(trashSnapshot_.cbegin(), trashSnapshot_.cend());
  trashSnapshot_.clear();
  emit confirmChanged();
  AppServices *services = wiring_.services();
  if (!services)
    return;
  // Only what was counted in the question, and only while it is still in Recently Deleted
  // (restored meanwhile, it stays).
  QList<QUuid> ids;
  try {
    for (const ScreenshotItem &item : services->screenshots().fetchRecentlyDeleted())
      if (taken.contains(item.id))
        ids << item.id;
  } catch (const StoreError &error) {
    ActionFailure::report(services,
                          tr("Recently Deleted could not be emptied: %1").arg(error.message()));
    // Nothing is deleted after a failed read. The snapshot is already gone, so another attempt has
    // to start with beginEmptyTrash.
    return;
  }
  services->itemActions().permanentlyDelete(
      ids, [self = QPointer<StorageModel>(this)](const QList<QUuid> &) {
        if (self)
          self->refresh();
      });
}

void StorageModel::cancelEmptyTrash() {
  // Without the recorded ids, a later confirm matches no items until the question is opened again.
  trashSnapshot_.clear();
  emit confirmChanged();
}

} // namespace quorvane
