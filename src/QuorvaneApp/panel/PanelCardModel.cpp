/*
 * Feeds one card with a map of ready-made texts and flags, and carries out the card's actions. Any
 * change of id, status, media kind, expansion, wiring or store leads to refresh(), which reads the
 * record only for an expanded card and has buildDetails() make the whole map anew. A separate
 * clock moves the current time on without touching the store. The actions go to the services by
 * id, and the copy actions also raise a short-lived flag.
 */
#include "QuorvaneApp/panel/PanelCardModel.h"

#include "QuorvaneApp/panel/PanelCardTexts.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/FactText.h"
#include "QuorvaneApp/shared/RelativeTime.h"
#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/ScreenshotItem.h"
#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/ModelValues.h"
#include "QuorvaneCore/Uuid.h"

#include <QPointer>
#include <QStringList>

#include <exception>

namespace quorvane {

namespace {

// A missing text and an empty one both arrive as an empty string; showsText is the separate flag
// for whether to show it.
QVariantMap textSectionMap(const PanelCardTexts::TextSection &s,
                           const std::optional<QString> &text) {
  return {{QStringLiteral("showsText"), s.showsText},
          {QStringLiteral("text"), text.value_or(QString())},
          {QStringLiteral("statusLine"), s.statusLine}};
}

QVariantMap markdownSectionMap(const PanelCardTexts::MarkdownSection &s) {
  return {{QStringLiteral("copyAndExport"), s.copyAndExport},
          {QStringLiteral("generate"), s.generate},
          {QStringLiteral("statusLine"), s.statusLine}};
}

} // namespace

PanelCardModel::PanelCardModel(QObject *parent) : QObject(parent) {
  clock_.setInterval(clockTick);
  connect(&clock_, &QTimer::timeout, this, [this] {
    // Only the time is renewed on a tick; details_ stays as it is, so an open card costs no read
    // for its ageing time text.
    now_ = QDateTime::currentDateTime();
    emit nowChanged();
  });
  clock_.start();
  // Fills the map before the wiring starts, so a view that reads it early finds the section keys.
  details_ = buildDetails(std::nullopt);
  wiring_.start();
}

void PanelCardModel::rewire() {
  if (AppServices *services = wiring_.services())
    wiring_.trackStoreChanges(&services->stack(), [this] { refresh(); });
  // Runs without services too: the map then falls back to the unloaded form instead of keeping an
  // item from the former store.
  refresh();
}

void PanelCardModel::setItemId(const QString &id) {
  if (id == itemId_)
    return;
  itemId_ = id;
  // Sent before the refresh, so a listener still sees the previous item's details here;
  // detailsChanged() follows once they are replaced.
  emit itemIdChanged();
  refresh();
}

void PanelCardModel::setStatus(const QString &status) {
  if (status == status_)
    return;
  // Matters only while no record is loaded; once there is one, buildDetails() takes the status and
  // the media kind from the record.
  status_ = status;
  refresh();
}

void PanelCardModel::setIsVideo(bool video) {
  if (video == isVideo_)
    return;
  isVideo_ = video;
  refresh();
}

void PanelCardModel::setExpanded(bool expanded) {
  if (expanded == expanded_)
    return;
  // Expanding causes the first read of the record. Collapsing drops it again, and the map goes
  // back to the unloaded form.
  expanded_ = expanded;
  refresh();
}

std::optional<QUuid> PanelCardModel::id() const {
  return parseUuid(itemId_);
}

QString PanelCardModel::relativeTime(const QDateTime &captureDate, const QDateTime &now) const {
  // The time comes from the caller, not from the clock, so the same arguments give the same text.
  // An invalid date gives an empty one.
  return captureDate.isValid() ? RelativeTime::named(captureDate, now) : QString();
}

QString PanelCardModel::pixelsText(std::int64_t width, std::int64_t height) {
  // 1920 and 1080 give "1920×1080", with the multiplication sign and no digit grouping.
  return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

void PanelCardModel::refresh() {
  // Collapsed cards draw only what the list gives them; nothing is read for them.
  std::optional<ScreenshotItem> item;
  AppServices *services = wiring_.services();
  // A collapsed card, missing services, an unreadable id and an id that is not found all leave
  // item empty, and so share the unloaded form.
  if (expanded_ && services) {
    if (const std::optional<QUuid> uuid = id()) {
      const QList<ScreenshotItem> found = services->items({*uuid});
      if (!found.isEmpty())
        item = found.first();
    }
  }
  details_ = buildDetails(item);
  // Emitted without comparing the maps, so bindings to the details run again after each refresh.
  emit detailsChanged();
}

QVariantMap PanelCardModel::buildDetails(const std::optional<ScreenshotItem> &item) const {
  QVariantMap d;
  if (!item) {
    // Without the record the sections follow the list's status, with no text or Markdown.
    const ProcessingStatus status =
        fromString<ProcessingStatus>(status_).value_or(ProcessingStatus::pending);
    // This form has four keys only: loaded, textSection, markdownSection and tags. A view must
    // check loaded before it uses others, such as summary or captured. A status text that matches
    // no known value counts as pending.
    d[QStringLiteral("loaded")] = false;
    d[QStringLiteral("textSection")] =
        textSectionMap(PanelCardTexts::textSection(status, std::nullopt, isVideo_), std::nullopt);
    d[QStringLiteral("markdownSection")] =
        markdownSectionMap(PanelCardTexts::markdownSection(status, false));
    d[QStringLiteral("tags")] = QStringList();
    return d;
  }
  // Used below without a null check. An item gets here only from refresh(), which has just read it
  // through these same services.
  AppServices *services = wiring_.services();
  d[QStringLiteral("loaded")] = true;
  d[QStringLiteral("hasSummary")] = item->summary.has_value();
  d[QStringLiteral("summary")] = item->summary.value_or(QString());
  d[QStringLiteral("captured")] = FactText::date(item->captureDate);
  d[QStringLiteral("size")] = FactText::fileSize(item->fileSize);
  d[QStringLiteral("pixels")] = pixelsText(item->width, item->height);

  // Declared with their empty values ahead of the reads, so a throw leaves usable ones. If the
  // tags fail, the category already found is kept, while the tags and the recognised text stay
  // empty.
  QString categoryName;
  bool hasCategory = false;
  QStringList tags;
  std::optional<OCRResult> ocr;
  try {
    OrganizationRepository &org = services->organization();
    if (item->categoryID) {
      for (const Category &c : org.fetchCategories(true)) {
        // hasCategory turns true only on a match, so an id that is not among the fetched
        // categories shows as no category.
        if (c.id == *item->categoryID) {
          categoryName = SystemCategories::displayName(c.name);
          hasCategory = true;
        }
      }
    }
    for (const Tag &t : org.tags(item->id)) // in the order they were put on the item
      tags.append(t.name);
    ocr = services->screenshots().ocrResult(item->id);
  } catch (const std::exception &) {
    // A failed read shows the item without what could not be read.
  }
  d[QStringLiteral("hasCategory")] = hasCategory;
  d[QStringLiteral("categoryName")] = categoryName;
  d[QStringLiteral("tags")] = tags;

  const ProcessingStatus status = item->ocrStatus();
  const bool video = MediaTypes::isVideo(item->fileType);
  // Whether a result exists is passed separately, because its absence and an empty raw text would
  // otherwise look the same.
  const std::optional<QString> text = PanelCardTexts::ocrText(
      ocr.has_value(), ocr ? ocr->cleanText : std::nullopt, ocr ? ocr->rawText : QString());
  d[QStringLiteral("textSection")] =
      textSectionMap(PanelCardTexts::textSection(status, text, video), text);
  const bool hasMarkdown = MarkdownActions::effectiveMarkdown(*item).has_value();
  d[QStringLiteral("markdownSection")] =
      markdownSectionMap(PanelCardTexts::markdownSection(status, hasMarkdown));
  return d;
}

// The flag must be a member of this object: the timer's lambda keeps a reference to it after the
// call ends. With this object as its context, the timer does not fire once the object is gone, so
// the reference cannot outlive the flag. The same signal announces the rise and the fall.
void PanelCardModel::flash(bool &flag) {
  flag = true;
  emit copiedChanged();
  QTimer::singleShot(flash_, this, [this, &flag] {
    flag = false;
    emit copiedChanged();
  });
}

void PanelCardModel::toggleFavorite() {
  if (const std::optional<QUuid> uuid = id(); uuid && wiring_.services())
    wiring_.services()->itemActions().toggleFavorite({*uuid});
}

void PanelCardModel::moveToRecentlyDeleted() {
  const std::optional<QUuid> uuid = id();
  if (!uuid)
    return;
  AppModel *model = wiring_.appModel();
  // Decided before the move: the expanded card is the primary selection out of selection mode.
  const bool wasExpanded = model && !model->selectionMode() && model->primarySelectedID() == uuid;
  AppServices *services = wiring_.services();
  if (!services)
    return;
  // The callback holds no pointer to this card, so it may run after the card is gone; the QPointer
  // turns null if the model is deleted first. An empty list of moved items leaves the selection
  // alone, so a move that did nothing keeps the card open.
  services->itemActions().moveToRecentlyDeleted(
      {*uuid}, [model = QPointer<AppModel>(model), wasExpanded](const QList<QUuid> &gone) {
        if (model && wasExpanded && !gone.isEmpty())
          model->clearSelection();
      });
}

void PanelCardModel::copyText() {
  if (const std::optional<QUuid> uuid = id(); uuid && wiring_.services())
    wiring_.services()->markdown().copyText(*uuid);
  flash(copiedText_);
}

void PanelCardModel::copyMarkdown() {
  if (const std::optional<QUuid> uuid = id(); uuid && wiring_.services())
    wiring_.services()->markdown().copyMarkdown(*uuid);
  flash(copiedMarkdown_);
}

void PanelCardModel::exportMarkdown() {
  if (const std::optional<QUuid> uuid = id(); uuid && wiring_.services())
    wiring_.services()->markdown().exportMarkdown(*uuid);
}

void PanelCardModel::generateMarkdown() {
  // Leaves details_ untouched; a new result shows when a store change runs refresh().
  if (const std::optional<QUuid> uuid = id(); uuid && wiring_.services())
    wiring_.services()->markdown().generateMarkdown(*uuid, MarkdownMode::clean);
}

} // namespace quorvane
