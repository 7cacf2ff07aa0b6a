#include "QuorvaneApp/inspector/InspectorDetails.h"

#include "QuorvaneApp/app/CommandKeys.h"
#include "QuorvaneApp/inspector/MarkdownSectionState.h"
#include "QuorvaneApp/inspector/OCRSectionText.h"
#include "QuorvaneApp/inspector/TagGrid.h"
#include "QuorvaneApp/services/AppServices.h"

#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/DateTimeText.h"
#include "QuorvaneCore/Uuid.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <utility>

namespace quorvane {

namespace {

QString trimSpacesAndTabs(const QString &text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(text.at(start)))
    ++start;
  while (end > start && blank(text.at(end - 1)))
    --end;
  return text.mid(start, end - start);
}

QString contentName(OCRSectionText::Content content) {
  using C = OCRSectionText::Content;
  switch (content) {
  case C::waiting:
    return QStringLiteral("waiting");
  case C::reading:
    return QStringLiteral("reading");
  case C::text:
    return QStringLiteral("text");
  case C::noText:
    return QStringLiteral("noText");
  case C::failed:
    return QStringLiteral("failed");
  case C::off:
    return QStringLiteral("off");
  case C::recording:
    return QStringLiteral("recording");
  }
  return QStringLiteral("waiting");
}

QVariantMap row(const QString &label, const QString &value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

InspectorDetails::InspectorDetails(QObject *parent) : QObject(parent) {
  aiIsConfigured = [] { return false; };
  aiBusy = [] { return false; };
  enhanceWithAI = [](const QList<QUuid> &, bool) { return QtFuture::makeReadyFuture(); };
  reprocessText = [](const ScreenshotItem &) {};
  wiring_.start();
}

void InspectorDetails::rewire() {
  if (AppModel *model = wiring_.appModel())
    wiring_.track(connect(model, &AppModel::selectedIDsChanged, this, &InspectorDetails::refresh));
  if (AppServices *services = wiring_.services()) {
    wiring_.track(
        connect(&services->stack(), &PersistenceStack::changed, this, &InspectorDetails::refresh));
    wiring_.track(
        connect(services, &AppServices::aiRunningChanged, this, &InspectorDetails::refresh));
    if (hookedServices_ != services) {
      hookedServices_ = services;
      installServiceHooks();
    }
    wiring_.track(connect(&services->stack(), &PersistenceStack::changed, this,
                          &InspectorDetails::checkAIConfigured));
    wiring_.track(connect(this, &InspectorDetails::itemIdChanged, this,
                          &InspectorDetails::checkAIConfigured));
    // A key saved in Settings touches no record.
    wiring_.track(connect(&services->ai(), &AICataloguing::configurationChanged, this,
                          &InspectorDetails::checkAIConfigured));
    checkAIConfigured();
  }
  refresh();
}

void InspectorDetails::installServiceHooks() {
  aiIsConfigured = [this] { return aiConfigured_; };
  aiBusy = [this] {
    AppServices *services = wiring_.services();
    return services && services->aiRunning();
  };
  enhanceWithAI = [this](const QList<QUuid> &ids, bool interactive) {
    AppServices *services = wiring_.services();
    return services ? services->enhanceWithAI(ids, interactive) : QtFuture::makeReadyFuture();
  };
  reprocessText = [this](const ScreenshotItem &item) {
    if (AppServices *services = wiring_.services())
      services->ocr().reprocess(item);
  };
}

// Whether AI is set up needs the stored key, which is read asynchronously; the answer is kept
// and the details redrawn when it changes. One check runs at a time.
void InspectorDetails::checkAIConfigured() {
  if (!wiring_.services())
    return;
  if (aiCheckInFlight_) {
    aiCheckAgain_ = true;
    return;
  }
  aiCheckInFlight_ = true;
  wiring_.services()->ai().aiIsConfigured().then(this, [this](bool configured) {
    aiCheckInFlight_ = false;
    const bool changed = configured != aiConfigured_;
    aiConfigured_ = configured;
    if (changed)
      refresh();
    if (std::exchange(aiCheckAgain_, false))
      checkAIConfigured();
  });
}

QString InspectorDetails::itemId() const {
  return item_ ? uuidString(item_->id) : QString();
}

std::optional<QUuid> InspectorDetails::target(const QString &id) const {
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid || !item_ || item_->id != *uuid)
    return std::nullopt;
  return uuid;
}

void InspectorDetails::refresh() {
  std::optional<ScreenshotItem> found;
  if (wiring_.services() && wiring_.appModel()) {
    if (const std::optional<QUuid> primary = wiring_.appModel()->primarySelectedID()) {
      const QList<ScreenshotItem> items = wiring_.services()->items({*primary});
      if (!items.isEmpty())
        found = items.first();
    }
  }
  const bool idChanged = (found ? std::optional<QUuid>(found->id) : std::nullopt) !=
                         (item_ ? std::optional<QUuid>(item_->id) : std::nullopt);
  item_ = found;
  details_ = item_ ? buildDetails(*item_) : QVariantMap();
  if (idChanged)
    emit itemIdChanged();
  emit detailsChanged();
}

QString InspectorDetails::formatDate(const QDateTime &moment) {
  // Abbreviated date and short time in the user's locale ("Jan 5, 2026 at 3:04 PM").
  return dateTimeText(moment, QLocale(), MonthStyle::abbreviated);
}

QString InspectorDetails::formatDimensions(std::int64_t width, std::int64_t height) {
  return QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height);
}

QString InspectorDetails::formatFileSize(std::int64_t bytes) {
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString InspectorDetails::aiButtonTitle(ProcessingStatus aiStatus) {
  return aiStatus == ProcessingStatus::done ? tr("Re-enhance with AI") : tr("Enhance with AI");
}

QVariantMap InspectorDetails::buildDetails(const ScreenshotItem &item) const {
  QVariantMap d;
  const QString id = uuidString(item.id);
  const bool recording = MediaTypes::isVideo(item.fileType);
  d[QStringLiteral("id")] = id;
  d[QStringLiteral("title")] = item.title.value_or(item.originalFilename);
  d[QStringLiteral("titleIsCloud")] = item.titleProvenanceRaw == QLatin1String("cloud");
  d[QStringLiteral("hasSummary")] = item.summary.has_value();
  d[QStringLiteral("summary")] = item.summary.value_or(QString());
  d[QStringLiteral("summaryLabel")] =
      item.summaryProvenanceRaw == QLatin1String("cloud") ? tr("AI Summary") : tr("Summary");
  d[QStringLiteral("thumbnailSource")] = QStringLiteral("image://thumbnail/") + id;
  const bool inbox = item.inboxState() == InboxState::inbox;
  d[QStringLiteral("archiveTitle")] = inbox ? tr("Archive") : tr("To Inbox");
  // The menu's Archive only archives, so only that title names its key.
  d[QStringLiteral("archiveKey")] =
      inbox ? CommandKeys::text(QStringLiteral("archive")) : QString();
  d[QStringLiteral("favoriteTitle")] = item.isFavorite ? tr("Unfavorite") : tr("Favorite");

  const QString ocrLabel = OCRSectionText::ocrLabel(item.ocrStatus());
  QVariantList facts;
  if (item.sourceAppName)
    facts.append(row(tr("Source"), *item.sourceAppName));
  facts.append(row(tr("Captured"), formatDate(item.captureDate)));
  facts.append(row(tr("Imported"), formatDate(item.importDate)));
  facts.append(row(tr("Original file"), item.originalFilename));
  facts.append(row(tr("Dimensions"), formatDimensions(item.width, item.height)));
  facts.append(row(tr("File size"), formatFileSize(item.fileSize)));
  facts.append(row(tr("State"), inbox ? tr("Inbox") : tr("Archived")));
  facts.append(row(tr("Text recognition"), ocrLabel));
  d[QStringLiteral("facts")] = facts;
  d[QStringLiteral("ocrLabel")] = ocrLabel;

  // AI: running state and error belong to this item; a run elsewhere also disables.
  const bool runningHere =
      aiRuns_.value(item.id) > 0 || item.aiStatus() == ProcessingStatus::running;
  const bool hubBusy = aiBusy && aiBusy();
  d[QStringLiteral("aiConfigured")] = aiIsConfigured && aiIsConfigured();
  d[QStringLiteral("aiButtonTitle")] = aiButtonTitle(item.aiStatus());
  d[QStringLiteral("aiRunning")] = runningHere;
  d[QStringLiteral("aiButtonEnabled")] =
      !runningHere && !hubBusy && item.ocrStatus() == ProcessingStatus::done;
  // A run from here keeps its own error; a run nobody watched (after text recognition) shows
  // the hub's for a failed item.
  QString aiError = aiErrors_.value(item.id);
  if (aiError.isEmpty() && item.aiStatus() == ProcessingStatus::failed && wiring_.services())
    aiError = wiring_.services()->aiErrorFor(item.id).value_or(QString());
  d[QStringLiteral("aiError")] = aiError;

  // Recognised text.
  std::optional<OCRResult> ocr;
  if (wiring_.services()) {
    try {
      ocr = wiring_.services()->screenshots().ocrResult(item.id);
    } catch (const std::exception &) {
    }
  }
  const OCRSectionText::Content content = OCRSectionText::content(item.ocrStatus(), ocr, recording);
  d[QStringLiteral("ocrContent")] = contentName(content);
  d[QStringLiteral("ocrMessage")] = OCRSectionText::message(content);
  d[QStringLiteral("ocrText")] = OCRSectionText::shownText(ocr).value_or(QString());
  d[QStringLiteral("hasOcrResult")] = ocr.has_value();
  d[QStringLiteral("ocrFooter")] =
      ocr ? OCRSectionText::footer(ocr->meanConfidence, ocr->detectedLanguages) : QString();
  d[QStringLiteral("offersReprocess")] = OCRSectionText::offersReprocess(recording);

  // Markdown.
  const std::optional<QString> markdown =
      wiring_.services() ? AppServices::effectiveMarkdown(item) : std::nullopt;
  const bool userEdited = item.userEditedMarkdown.has_value();
  d[QStringLiteral("markdown")] = markdown.value_or(QString());
  d[QStringLiteral("hasMarkdown")] = markdown.has_value();
  d[QStringLiteral("userEdited")] = userEdited;
  d[QStringLiteral("ocrDone")] = item.ocrStatus() == ProcessingStatus::done;
  const std::optional<QString> caption =
      MarkdownSectionState::caption(markdown.has_value(), userEdited, item.markdownModeRaw);
  d[QStringLiteral("markdownCaption")] = caption.value_or(QString());
  const std::optional<MarkdownMode> stored =
      item.markdownModeRaw ? fromString<MarkdownMode>(*item.markdownModeRaw) : std::nullopt;
  d[QStringLiteral("storedMode")] = stored ? int(*stored) : -1;
  d[QStringLiteral("generateTitle")] = MarkdownSectionState::generateTitle(markdown.has_value());
  d[QStringLiteral("editorTitle")] = MarkdownSectionState::editorTitle(item.title);
  d[QStringLiteral("exportName")] = AppServices::exportFilename(item);

  // Organisation.
  QVariantList categories;
  QVariantList projects;
  QStringList memberNames;
  QStringList tagNames;
  QVariantList notes;
  QString categoryName;
  bool hasCategory = false;
  if (wiring_.services()) {
    OrganizationRepository &org = wiring_.services()->organization();
    try {
      for (const Category &c : org.fetchCategories(true)) {
        if (item.categoryID && c.id == *item.categoryID) {
          categoryName = SystemCategories::displayName(c.name);
          hasCategory = true;
        }
        if (!c.isArchived)
          categories.append(
              QVariantMap{{QStringLiteral("id"), uuidString(c.id)},
                          {QStringLiteral("name"), SystemCategories::displayName(c.name)}});
      }
      for (const Project &p : org.projects(item.id))
        memberNames.append(p.name);
      memberNames = TagGrid::sortedNames(memberNames);
      for (const Project &p : org.fetchProjects(false))
        projects.append(QVariantMap{{QStringLiteral("id"), uuidString(p.id)},
                                    {QStringLiteral("name"), p.name},
                                    {QStringLiteral("member"), memberNames.contains(p.name)}});
      for (const Tag &t : org.tags(item.id))
        tagNames.append(t.name);
      tagNames = TagGrid::sortedNames(tagNames);
      for (const Note &n : org.notes(item.id))
        notes.append(QVariantMap{{QStringLiteral("id"), uuidString(n.id)},
                                 {QStringLiteral("content"), n.content}});
    } catch (const std::exception &) {
    }
  }
  d[QStringLiteral("hasCategory")] = hasCategory;
  d[QStringLiteral("categoryName")] = categoryName;
  d[QStringLiteral("categories")] = categories;
  d[QStringLiteral("projects")] = projects;
  d[QStringLiteral("memberProjectNames")] = memberNames;
  d[QStringLiteral("showProjectsHint")] = memberNames.isEmpty() && projects.isEmpty();
  d[QStringLiteral("tagNames")] = tagNames;
  d[QStringLiteral("notes")] = notes;
  return d;
}

// ---- actions ----

void InspectorDetails::toggleArchive(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services())
    return;
  if (item_->inboxState() == InboxState::inbox)
    wiring_.services()->archive({*uuid});
  else
    wiring_.services()->moveToInbox({*uuid});
}

void InspectorDetails::toggleFavorite(const QString &id) {
  if (const std::optional<QUuid> uuid = target(id); uuid && wiring_.services())
    wiring_.services()->toggleFavorite({*uuid});
}

void InspectorDetails::copyImage(const QString &id) {
  if (const std::optional<QUuid> uuid = target(id); uuid && wiring_.services())
    wiring_.services()->copyImage(*uuid);
}

void InspectorDetails::deleteItem(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid)
    return;
  if (wiring_.services())
    wiring_.services()->moveToRecentlyDeleted({*uuid});
  if (wiring_.appModel())
    wiring_.appModel()->clearSelection();
}

QVariantMap InspectorDetails::dragData(const QString &id) {
  if (!target(id) || !wiring_.services())
    return {};
  return wiring_.services()->dragData(id);
}

void InspectorDetails::enhance(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services() || !enhanceWithAI)
    return;
  const QUuid itemID = *uuid;
  aiRuns_[itemID] += 1;
  aiErrors_.remove(itemID);
  refresh();
  QPointer<AppServices> services = wiring_.services();
  enhanceWithAI({itemID}, true).then(this, [this, itemID, services] {
    if (--aiRuns_[itemID] <= 0)
      aiRuns_.remove(itemID);
    // The hub keeps one last error for the whole application; keep it for this item only
    // when this item's run failed.
    std::optional<QString> error = services ? services->lastAIError() : std::nullopt;
    bool failed = false;
    if (services) {
      const QList<ScreenshotItem> found = services->items({itemID});
      failed = !found.isEmpty() && found.first().aiStatus() != ProcessingStatus::done;
    }
    if (error && failed)
      aiErrors_.insert(itemID, *error);
    else
      aiErrors_.remove(itemID);
    refresh();
  });
}

bool InspectorDetails::copyText(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services())
    return false;
  std::optional<OCRResult> ocr;
  try {
    ocr = wiring_.services()->screenshots().ocrResult(*uuid);
  } catch (const std::exception &) {
    return false;
  }
  if (!ocr || ocr->displayText().isEmpty())
    return false;
  wiring_.services()->copyText(*uuid);
  return true;
}

void InspectorDetails::reprocess(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services() || MediaTypes::isVideo(item_->fileType))
    return;
  if (reprocessText)
    reprocessText(*item_);
}

void InspectorDetails::generateMarkdown(const QString &id, int mode) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services() || mode < 0 || mode > int(MarkdownMode::aiReady))
    return;
  wiring_.services()->generateMarkdown(*uuid, static_cast<MarkdownMode>(mode));
}

bool InspectorDetails::copyMarkdown(const QString &id) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services())
    return false;
  wiring_.services()->copyMarkdown(*uuid);
  // Copying generates first when needed; something was copied when Markdown now exists.
  const QList<ScreenshotItem> found = wiring_.services()->items({*uuid});
  return !found.isEmpty() && AppServices::effectiveMarkdown(found.first()).has_value();
}

void InspectorDetails::exportMarkdown(const QString &id) {
  if (const std::optional<QUuid> uuid = target(id); uuid && wiring_.services())
    wiring_.services()->exportMarkdown(*uuid);
}

void InspectorDetails::saveUserMarkdown(const QString &id, const QString &text) {
  if (const std::optional<QUuid> uuid = target(id); uuid && wiring_.services())
    wiring_.services()->saveUserMarkdown(*uuid, text);
}

void InspectorDetails::revertUserMarkdown(const QString &id) {
  if (const std::optional<QUuid> uuid = target(id); uuid && wiring_.services())
    wiring_.services()->revertUserMarkdown(*uuid);
}

void InspectorDetails::reindex(const QUuid &id) {
  if (!wiring_.services())
    return;
  const QList<ScreenshotItem> found = wiring_.services()->items({id});
  if (!found.isEmpty())
    wiring_.services()->reindexSoon(found.first());
}

void InspectorDetails::assignCategory(const QString &id, const QString &categoryId) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services())
    return;
  const std::optional<QUuid> category = categoryId.isEmpty() ? std::nullopt : parseUuid(categoryId);
  if (!categoryId.isEmpty() && !category)
    return;
  try {
    wiring_.services()->organization().assign(category, *uuid);
  } catch (const std::exception &) {
  }
  reindex(*uuid);
}

void InspectorDetails::toggleProject(const QString &id, const QString &projectId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> project = parseUuid(projectId);
  if (!uuid || !project || !wiring_.services())
    return;
  OrganizationRepository &org = wiring_.services()->organization();
  try {
    QString name;
    for (const Project &p : org.fetchProjects(true))
      if (p.id == *project)
        name = p.name;
    bool member = false;
    for (const Project &p : org.projects(*uuid))
      member = member || p.name == name;
    if (member)
      org.remove(*uuid, *project);
    else
      org.add(*uuid, *project);
  } catch (const std::exception &) {
  }
  reindex(*uuid);
}

void InspectorDetails::removeTag(const QString &id, const QString &name) {
  const std::optional<QUuid> uuid = target(id);
  if (!uuid || !wiring_.services())
    return;
  try {
    wiring_.services()->organization().untag(*uuid, name);
  } catch (const std::exception &) {
  }
  reindex(*uuid);
}

bool InspectorDetails::submitTag(const QString &id, const QString &text) {
  const QString trimmed = trimSpacesAndTabs(text);
  if (trimmed.isEmpty())
    return false;
  const std::optional<QUuid> uuid = target(id);
  if (!uuid)
    return false; // not the item the text was typed for: keep the text, store nothing
  if (wiring_.services()) {
    try {
      wiring_.services()->organization().tag(*uuid, trimmed);
    } catch (const std::exception &) {
    }
    reindex(*uuid);
  }
  return true;
}

bool InspectorDetails::submitNote(const QString &id, const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return false;
  const std::optional<QUuid> uuid = target(id);
  if (!uuid)
    return false;
  if (wiring_.services()) {
    try {
      wiring_.services()->organization().addNote(*uuid, trimmed, QStringLiteral("user"));
    } catch (const std::exception &) {
    }
    reindex(*uuid);
  }
  return true;
}

QString InspectorDetails::noteDraft(const QString &id) const {
  const std::optional<QUuid> uuid = parseUuid(id);
  return uuid ? noteDrafts_.value(*uuid) : QString();
}

void InspectorDetails::setNoteDraft(const QString &id, const QString &text) {
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid)
    return;
  if (text.isEmpty())
    noteDrafts_.remove(*uuid);
  else
    noteDrafts_.insert(*uuid, text);
}

void InspectorDetails::deleteNote(const QString &id, const QString &noteId) {
  const std::optional<QUuid> uuid = target(id);
  const std::optional<QUuid> note = parseUuid(noteId);
  if (!uuid || !note || !wiring_.services())
    return;
  try {
    wiring_.services()->organization().deleteNote(*note);
  } catch (const std::exception &) {
  }
  reindex(*uuid);
}

int InspectorDetails::tagColumns(qreal width) const {
  return TagGrid::columns(width);
}

qreal InspectorDetails::tagColumnWidth(qreal width, int columns) const {
  return TagGrid::columnWidth(width, columns);
}

} // namespace quorvane
