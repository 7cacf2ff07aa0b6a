/*
 * Keeps a snapshot of the primary selected item and of the details built from it, and carries out
 * the inspector's actions on that item. Selection, store and AI signals lead to refresh(), which
 * reads the item again, rebuilds the details and then emits what changed. Actions receive an item
 * id from the view and go through shownItem(), so an id that is no longer shown does nothing. AI
 * and text recognition calls pass through replaceable function members, which rewire() points at
 * the services. AI runs and their errors are kept per item, so they outlast a change of selection.
 */
#include "QuorvaneApp/inspector/InspectorDetails.h"

#include "QuorvaneApp/inspector/MarkdownSectionState.h"
#include "QuorvaneApp/inspector/OCRSectionText.h"
#include "QuorvaneApp/inspector/TagGrid.h"
#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/WhenFinished.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/shared/FactText.h"
#include "QuorvaneApp/state/ItemDeletion.h"

#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneCore/Uuid.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <utility>

namespace quorvane {

namespace {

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
  // Reached only for a value outside the enum; the cases above have no default, so compilers can
  // warn when an enumerator is not handled.
  return QStringLiteral("waiting");
}

QVariantMap row(const QString &label, const QString &value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

InspectorDetails::InspectorDetails(QObject *parent) : QObject(parent) {
  // Stand-alone behaviour until services are wired: AI not configured, not busy, and enhancing
  // finishes at once. These must be set before wiring_.start(), since rewire() may install the
  // service versions and later assignments would overwrite them.
  aiIsConfigured = [] { return false; };
  aiBusy = [] { return false; };
  enhanceWithAI = [](const QList<QUuid> &, bool) { return QtFuture::makeReadyFuture(); };
  reprocessText = [](const ScreenshotItem &) {};
  wiring_.start();
}

void InspectorDetails::rewire() {
  if (AppModel *model = wiring_.appModel())
    wiring_.track(connect(model->itemSelection(), &ItemSelection::selectedIDsChanged, this,
                          &InspectorDetails::refresh));
  if (AppServices *services = wiring_.services()) {
    // A store change also re-reads whether the AI is set up (its settings are records).
    wiring_.trackStoreChanges(&services->stack(), [this] {
      // The first refresh() draws with the AI answer already held; checkAIConfigured() redraws
      // later if the answer turns out different.
      refresh();
      checkAIConfigured();
    });
    wiring_.track(connect(&services->aiActivity(), &AIActivity::aiRunningChanged, this,
                          &InspectorDetails::refresh));
    // Hooks are installed once per services object, so a function member replaced from outside
    // survives another rewiring with the same services.
    if (hookedServices_ != services) {
      hookedServices_ = services;
      installServiceHooks();
    }
    // Connected before the refresh() at the end, so the item found there also triggers a check.
    wiring_.track(connect(this, &InspectorDetails::itemIdChanged, this,
                          &InspectorDetails::checkAIConfigured));
    // A key saved in Settings touches no record.
    wiring_.track(connect(&services->ai(), &AICataloguing::configurationChanged, this,
                          &InspectorDetails::checkAIConfigured));
    checkAIConfigured();
  }
  // Runs without a model or services too, which clears the item and its details.
  refresh();
}

void InspectorDetails::installServiceHooks() {
  // buildDetails() needs an answer at once, so the hook returns the value kept by the last
  // asynchronous check.
  aiIsConfigured = [this] { return aiConfigured_; };
  aiBusy = [this] {
    AppServices *services = wiring_.services();
    return services && services->aiActivity().aiRunning();
  };
  // Without services a finished future is returned, so enhance() still reaches its completion step
  // and lowers its run count.
  enhanceWithAI = [this](const QList<QUuid> &ids, bool interactive) {
    AppServices *services = wiring_.services();
    return services ? services->ai().enhanceWithAI(ids, interactive) : QtFuture::makeReadyFuture();
  };
  reprocessText = [this](const ScreenshotItem &item) {
    AppServices *services = wiring_.services();
    if (!services)
      return;
    // One of the user's writes: a busy store does not hold the window, and reading starts once
    // the store has the job.
    QPointer<AppServices> hub(services);
    // The id is copied into the job because item is a reference to the caller's object and the
    // write may run later.
    services->userWrites().run([hub, id = item.id] { hub->ocr().queueAgain(id); },
                               [hub](const std::optional<QString> &failure) {
                                 // The services may be destroyed before the write reports back,
                                 // and the QPointer is then null.
                                 if (!hub)
                                   return;
                                 if (failure)
                                   ActionFailure::report(hub.data(),
                                                         OCRProcessor::queueAgainFailure(*failure));
                                 hub->ocr().kick(true);
                               });
  };
}

// Whether AI is set up needs the stored key, which is read asynchronously; the answer is kept
// and the details redrawn when it changes. One check runs at a time.
void InspectorDetails::checkAIConfigured() {
  if (!wiring_.services())
    return;
  // Requests made during a check are merged into one repeat. The running check may have read the
  // settings before the change, so its answer alone would not do.
  if (aiCheckInFlight_) {
    aiCheckAgain_ = true;
    return;
  }
  aiCheckInFlight_ = true;
  // whenFinished, not then(this): the key may be answered after this inspector is gone.
  whenFinished(this, wiring_.services()->ai().aiIsConfigured(), [this](bool configured) {
    // Cleared before the repeat below; otherwise checkAIConfigured() would take the in-flight
    // branch and no new check would start.
    aiCheckInFlight_ = false;
    const bool changed = configured != aiConfigured_;
    aiConfigured_ = configured;
    // Redrawing only on a change avoids a rebuild after a check that confirms the held answer.
    if (changed)
      refresh();
    // std::exchange resets the flag before the new check starts, so a request arriving during that
    // check is noted afresh.
    if (std::exchange(aiCheckAgain_, false))
      checkAIConfigured();
  });
}

QString InspectorDetails::itemId() const {
  return item_ ? uuidString(item_->id) : QString();
}

std::optional<QUuid> InspectorDetails::shownItem(const QString &id) const {
  // The id must parse and match the item now shown, so a press that arrives after the selection
  // moved does not act on another item. A returned value also guarantees that item_ is set, which
  // toggleArchive() and reprocess() rely on when they dereference it.
  const std::optional<QUuid> uuid = parseUuid(id);
  if (!uuid || !item_ || item_->id != *uuid)
    return std::nullopt;
  return uuid;
}

// Ends with no item when the services, the model or the primary selection is missing, or when the
// store no longer has the item. The details are then a default InspectorItem.
void InspectorDetails::refresh() {
  std::optional<ScreenshotItem> found;
  if (wiring_.services() && wiring_.appModel()) {
    if (const std::optional<QUuid> primary =
            wiring_.appModel()->itemSelection()->primarySelectedID()) {
      const QList<ScreenshotItem> items = wiring_.services()->items({*primary});
      if (!items.isEmpty())
        found = items.first();
    }
  }
  // Compared as optionals, so going from no item to an item counts as a change and staying without
  // one does not. This has to happen before item_ is overwritten.
  const bool idChanged = (found ? std::optional<QUuid>(found->id) : std::nullopt) !=
                         (item_ ? std::optional<QUuid>(item_->id) : std::nullopt);
  item_ = found;
  InspectorItem details = item_ ? buildDetails(*item_) : InspectorItem();
  // Both lists are compared before the move below replaces the old details.
  const bool categoriesChanged = details.categories != details_.categories;
  const bool projectsChanged = details.projects != details_.projects;
  details_ = std::move(details);
  // Signals go out once item_ and details_ are both new, so a slot never reads the new id with the
  // old details. detailsChanged is emitted on each refresh, while the choice lists have signals of
  // their own that stay silent when the lists are equal.
  if (idChanged)
    emit itemIdChanged();
  emit detailsChanged();
  if (categoriesChanged)
    emit categoryChoicesChanged();
  if (projectsChanged)
    emit projectChoicesChanged();
}

QString InspectorDetails::formatDimensions(std::int64_t width, std::int64_t height) {
  // 1920 and 1080 give "1920 × 1080".
  return QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height);
}

QString InspectorDetails::aiButtonTitle(ProcessingStatus aiStatus) {
  // Only a finished run counts as enhanced; a failed one still reads "Enhance with AI".
  return aiStatus == ProcessingStatus::done ? tr("Re-enhance with AI") : tr("Enhance with AI");
}

// Collects what the inspector shows for one item without changing any member. A failed store read
// is caught on the spot, so a result is still returned, with the values from that read left empty
// or partly filled.
InspectorItem InspectorDetails::buildDetails(const ScreenshotItem &item) const {
  InspectorItem d;
  const QString id = uuidString(item.id);
  const bool recording = MediaTypes::isVideo(item.fileType);
  d.id = id;
  // The file name stands in only when no title is set.
  d.title = item.title.value_or(item.originalFilename);
  d.titleIsCloud = item.titleProvenanceRaw == QLatin1String("cloud");
  // Kept apart from the text, because a missing summary and an empty one both give an empty string
  // below.
  d.hasSummary = item.summary.has_value();
  d.summary = item.summary.value_or(QString());
  d.summaryLabel =
      item.summaryProvenanceRaw == QLatin1String("cloud") ? tr("AI Summary") : tr("Summary");
  // The part after the provider name is what Qt hands to the image provider registered as
  // "thumbnail", here the item's id.
  d.thumbnailSource = QStringLiteral("image://thumbnail/") + id;
  const bool inbox = item.inboxState() == InboxState::inbox;
  d.archiveTitle = inbox ? tr("Archive") : tr("To Inbox");
  // The menu's Archive only archives, so only that title names its key.
  d.archiveKey = inbox ? CommandKeys::text(QStringLiteral("archive")) : QString();
  d.favoriteTitle = item.isFavorite ? tr("Unfavorite") : tr("Favorite");

  const QString ocrLabel = OCRSectionText::ocrLabel(item.ocrStatus());
  QVariantList facts;
  // The one optional row: there are seven facts without a source app and eight with one.
  if (item.sourceAppName)
    facts.append(row(tr("Source"), *item.sourceAppName));
  facts.append(row(tr("Captured"), FactText::date(item.captureDate)));
  facts.append(row(tr("Imported"), FactText::date(item.importDate)));
  facts.append(row(tr("Original file"), item.originalFilename));
  facts.append(row(tr("Dimensions"), formatDimensions(item.width, item.height)));
  facts.append(row(tr("File size"), FactText::fileSize(item.fileSize)));
  facts.append(row(tr("State"), inbox ? tr("Inbox") : tr("Archived")));
  facts.append(row(tr("Text recognition"), ocrLabel));
  d.facts = facts;
  d.ocrLabel = ocrLabel;

  // AI: running state and error belong to this item; a run elsewhere also disables.
  const bool runningHere =
      aiRuns_.value(item.id) > 0 || item.aiStatus() == ProcessingStatus::running;
  const bool hubBusy = aiBusy && aiBusy();
  d.aiConfigured = aiIsConfigured && aiIsConfigured();
  d.aiButtonTitle = aiButtonTitle(item.aiStatus());
  d.aiRunning = runningHere;
  // Enhancing works from recognised text, so recognition must be done first. Missing configuration
  // does not disable the button; it is passed on separately in aiConfigured.
  d.aiButtonEnabled = !runningHere && !hubBusy && item.ocrStatus() == ProcessingStatus::done;
  // A run from here keeps its own error; a run nobody watched (after text recognition) shows
  // the hub's for a failed item.
  QString aiError = aiErrors_.value(item.id);
  if (aiError.isEmpty() && item.aiStatus() == ProcessingStatus::failed && wiring_.services())
    aiError = wiring_.services()->aiActivity().aiErrorFor(item.id).value_or(QString());
  d.aiError = aiError;

  // Recognised text.
  std::optional<OCRResult> ocr;
  if (wiring_.services()) {
    try {
      ocr = wiring_.services()->screenshots().ocrResult(item.id);
    } catch (const std::exception &) {
      // Shown as text not read yet; the next change of the item reads it again.
    }
  }
  // After a failed read ocr is empty, and the content is chosen from the item's status and the
  // recording flag.
  const OCRSectionText::Content content = OCRSectionText::content(item.ocrStatus(), ocr, recording);
  d.ocrContent = contentName(content);
  d.ocrMessage = OCRSectionText::message(content);
  d.ocrText = OCRSectionText::shownText(ocr).value_or(QString());
  d.hasOcrResult = ocr.has_value();
  d.ocrFooter =
      ocr ? OCRSectionText::footer(ocr->meanConfidence, ocr->detectedLanguages) : QString();
  d.offersReprocess = OCRSectionText::offersReprocess(recording);

  // Markdown.
  const std::optional<QString> markdown =
      wiring_.services() ? MarkdownActions::effectiveMarkdown(item) : std::nullopt;
  const bool userEdited = item.userEditedMarkdown.has_value();
  d.markdown = markdown.value_or(QString());
  d.hasMarkdown = markdown.has_value();
  d.userEdited = userEdited;
  d.ocrDone = item.ocrStatus() == ProcessingStatus::done;
  const std::optional<QString> caption =
      MarkdownSectionState::caption(markdown.has_value(), userEdited, item.markdownModeRaw);
  d.markdownCaption = caption.value_or(QString());
  const std::optional<MarkdownMode> stored =
      item.markdownModeRaw ? fromString<MarkdownMode>(*item.markdownModeRaw) : std::nullopt;
  // A missing or unknown stored mode becomes -1, which lies outside the range generateMarkdown()
  // accepts.
  d.storedMode = stored ? int(*stored) : -1;
  d.generateTitle = MarkdownSectionState::generateTitle(markdown.has_value());
  d.editorTitle = MarkdownSectionState::editorTitle(item.title);
  d.exportName = MarkdownActions::exportFilename(item);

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
      // The list may contain archived categories. They are searched for the item's own category,
      // so its name is still shown, but they are left out of the choices.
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
      // Read before the project choices, because the member flag below is looked up in these
      // names.
      for (const Project &p : org.projects(item.id))
        memberNames.append(p.name);
      memberNames = TagGrid::sortedNames(memberNames);
      // These are the projects offered as choices; the flag marks the ones the item already
      // belongs to.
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
      // Shown with what was read; the next change of the item reads it again.
    }
  }
  d.hasCategory = hasCategory;
  d.categoryName = categoryName;
  d.categories = categories;
  d.projects = projects;
  d.memberProjectNames = memberNames;
  // The hint needs both lists empty: the item is in no project and there is none to choose.
  d.showProjectsHint = memberNames.isEmpty() && projects.isEmpty();
  d.tagNames = tagNames;
  d.notes = notes;
  return d;
}

// ---- actions ----

void InspectorDetails::toggleArchive(const QString &id) {
  // The direction follows the shown snapshot, by the same inbox test that chose archiveTitle, so
  // the action matches the title the user pressed.
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid || !wiring_.services())
    return;
  if (item_->inboxState() == InboxState::inbox)
    wiring_.services()->itemActions().archive({*uuid});
  else
    wiring_.services()->itemActions().moveToInbox({*uuid});
}

void InspectorDetails::toggleFavorite(const QString &id) {
  if (const std::optional<QUuid> uuid = shownItem(id); uuid && wiring_.services())
    wiring_.services()->itemActions().toggleFavorite({*uuid});
}

void InspectorDetails::copyImage(const QString &id) {
  if (const std::optional<QUuid> uuid = shownItem(id); uuid && wiring_.services())
    wiring_.services()->itemActions().copyImage(*uuid);
}

void InspectorDetails::deleteItem(const QString &id) {
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid)
    return;
  ItemDeletion::moveToRecentlyDeleted(wiring_.services(), wiring_.appModel(), {*uuid});
}

QVariantMap InspectorDetails::dragData(const QString &id) {
  // An empty map tells the view that there is nothing to drag.
  if (!shownItem(id) || !wiring_.services())
    return {};
  return wiring_.services()->drag().dragData(id);
}

void InspectorDetails::enhance(const QString &id) {
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid || !wiring_.services() || !enhanceWithAI)
    return;
  const QUuid itemID = *uuid;
  // A counter rather than a flag: two overlapping runs of one item take it to 2, and the item
  // stays marked as running until both have ended.
  aiRuns_[itemID] += 1;
  aiErrors_.remove(itemID);
  // Done before the call, so the button is disabled and the old error is gone while the run is
  // being started.
  refresh();
  QPointer<AppServices> services = wiring_.services();
  // The selection may move during the run, so the completion works with the captured id and not
  // with item_.
  whenFinished(this, enhanceWithAI({itemID}, true), [this, itemID, services] {
    // Removing the entry at 0 keeps finished items out of the map.
    if (--aiRuns_[itemID] <= 0)
      aiRuns_.remove(itemID);
    // The hub keeps one last error for the whole application; keep it for this item only
    // when this item's run failed.
    std::optional<QString> error = services ? services->aiActivity().lastAIError() : std::nullopt;
    bool failed = false;
    // The item is read again for its status after the run. One deleted in the meantime is not
    // found and counts as not failed, so no error is kept for it.
    if (services) {
      const QList<ScreenshotItem> found = services->items({itemID});
      failed = !found.isEmpty() && found.first().aiStatus() != ProcessingStatus::done;
    }
    if (error && failed)
      aiErrors_.insert(itemID, *error);
    else
      aiErrors_.remove(itemID);
    // Redraws whatever item is shown now; an error stored for another item appears once that item
    // is selected.
    refresh();
  });
}

bool InspectorDetails::copyText(const QString &id) {
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid || !wiring_.services())
    return false;
  // Read from the store and not from details_, so the answer reflects the text as it is now. A
  // false result means that nothing was copied: no shown item, a failed read, or no text.
  std::optional<OCRResult> ocr;
  try {
    ocr = wiring_.services()->screenshots().ocrResult(*uuid);
  } catch (const std::exception &) {
    return false;
  }
  if (!ocr || ocr->displayText().isEmpty())
    return false;
  wiring_.services()->markdown().copyText(*uuid);
  return true;
}

void InspectorDetails::reprocess(const QString &id) {
  const std::optional<QUuid> uuid = shownItem(id);
  // Recordings are refused here. item_ can be dereferenced because shownItem() has already matched
  // its id.
  if (!uuid || !wiring_.services() || MediaTypes::isVideo(item_->fileType))
    return;
  if (reprocessText)
    reprocessText(*item_);
}

void InspectorDetails::generateMarkdown(const QString &id, int mode) {
  const std::optional<QUuid> uuid = shownItem(id);
  // The mode arrives as a plain int, so it is checked before the cast. aiReady is the upper bound:
  // a mode placed after it would be refused until this test is extended.
  if (!uuid || !wiring_.services() || mode < 0 || mode > int(MarkdownMode::aiReady))
    return;
  wiring_.services()->markdown().generateMarkdown(*uuid, static_cast<MarkdownMode>(mode));
}

bool InspectorDetails::copyMarkdown(const QString &id) {
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid || !wiring_.services())
    return false;
  wiring_.services()->markdown().copyMarkdown(*uuid);
  // Copying generates first when needed; something was copied when Markdown now exists.
  const QList<ScreenshotItem> found = wiring_.services()->items({*uuid});
  return !found.isEmpty() && MarkdownActions::effectiveMarkdown(found.first()).has_value();
}

void InspectorDetails::exportMarkdown(const QString &id) {
  if (const std::optional<QUuid> uuid = shownItem(id); uuid && wiring_.services())
    wiring_.services()->markdown().exportMarkdown(*uuid);
}

void InspectorDetails::saveUserMarkdown(const QString &id, const QString &text) {
  const std::optional<QUuid> uuid = shownItem(id);
  if (!uuid || !wiring_.services())
    return;
  // The result may arrive after the inspector is gone, hence the QPointer. The id is captured by
  // value, so markdownSaved names the item that was saved even if another one is shown by then; a
  // failed save emits nothing here.
  wiring_.services()->markdown().saveUserMarkdown(
      *uuid, text, [self = QPointer<InspectorDetails>(this), id](bool saved) {
        if (self && saved)
          emit self->markdownSaved(id);
      });
}

void InspectorDetails::revertUserMarkdown(const QString &id) {
  if (const std::optional<QUuid> uuid = shownItem(id); uuid && wiring_.services())
    wiring_.services()->markdown().revertUserMarkdown(*uuid);
}

} // namespace quorvane
