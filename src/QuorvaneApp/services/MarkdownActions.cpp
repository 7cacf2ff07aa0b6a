// Markdown of items, their recognised text, manual stacks and a stack's combined Markdown.
#include "QuorvaneApp/services/MarkdownActions.h"

#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/StackRepository.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/SearchIndexUpkeep.h"
#include "QuorvaneApp/services/UserWrites.h"

#include "QuorvaneApp/services/ActionFailure.h"
#include "QuorvaneApp/services/FileNames.h"

#include "MarkdownKit/MarkdownConverter.h"
#include "OCRKit/OCRBlock.h"
#include "PersistenceKit/SettingsRepository.h"
#include "PersistenceKit/StackMarkdown.h"
#include "QuorvaneCore/DateTimeText.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"
#include "StacksKit/OverlapMerger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>

#include <memory>

namespace quorvane {

namespace {

void putText(const QString &text) {
  QGuiApplication::clipboard()->setText(text);
}

// The reason the file was not written, none once it was.
std::optional<QString> writeAtomically(const QString &path, const QString &text) {
  // QSaveFile writes to a temporary file and puts it in the place of `path` only in commit(), so
  // an existing file keeps its old content when anything before that fails.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return file.errorString();
  const QByteArray bytes = text.toUtf8();
  // The count is compared in bytes of UTF-8, not in characters: "é" is one character but two
  // bytes. A short write counts as a failure, and the reason is read before cancelWriting() so
  // that it is still the one of the write.
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit())
    return file.errorString();
  return std::nullopt;
}

} // namespace

// The hub, banner, index upkeep and user writes are held as references or plain pointers and are
// not owned, and neither are the store and repositories taken from the hub here; all of them have
// to outlive this object.
MarkdownActions::MarkdownActions(AppServices &hub, Banner &banner, SearchIndexUpkeep &index,
                                 UserWrites &writes, QObject *parent)
    : QObject(parent), hub_(hub), banner_(&banner), index_(&index), writes_(&writes),
      stack_(hub.stack()), screenshots_(&hub.screenshots()), stacks_(&hub.stacks()) {}

QList<ScreenshotItem> MarkdownActions::items(const QList<QUuid> &ids) const {
  return hub_.items(ids);
}

void MarkdownActions::reindexSoon(const ScreenshotItem &item) {
  index_->reindexSoon(item);
}

std::optional<QString> MarkdownActions::categoryName(const std::optional<QUuid> &categoryID) const {
  return index_->categoryName(categoryID);
}

// Copying, exporting and a stack's combined text all ask here which text stands for an item, so
// they agree on it. On none, copyMarkdown and generateCombinedMarkdown have the text made, while
// exportMarkdown gives up.
std::optional<QString> MarkdownActions::effectiveMarkdown(const ScreenshotItem &item) {
  return StackMarkdown::memberText(item);
}

QString MarkdownActions::exportFilename(const ScreenshotItem &item) {
  return FileNames::fromTitle(item.title, QStringLiteral("Screenshot"), QStringLiteral("md"));
}

// The colon is kept here, unlike in exportFilename: a title from manualStackTitle can hold a time
// such as "3:04 PM".
QString MarkdownActions::stackExportFilename(const ScreenshotStack &stack) {
  return FileNames::fromTitle(stack.title, QStringLiteral("Stack"), QStringLiteral("md"),
                              /*keepColon=*/true);
}

QString MarkdownActions::manualStackTitle(const QDateTime &earliestCapture) {
  // Abbreviated date and short time in the user's locale ("Jan 5, 2026 at 3:04 PM").
  return tr("Stack \u00B7 %1")
      .arg(dateTimeText(earliestCapture, QLocale(), MonthStyle::abbreviated));
}

// The settings are loaded on each call, so a changed switch or mode counts from the next item on.
// The user did not ask for this text, so a failure is only logged.
void MarkdownActions::autoGenerateMarkdownIfEnabled(const QUuid &id) {
  const SettingsData settings = SettingsRepository(stack_).load();
  if (settings.markdown.automatic)
    makeMarkdown(id, settings.markdown.defaultMode, false);
}

// Makes the text anew even where the item already has some. False also covers an item that is not
// found and one without recognised text, neither of which is reported here.
bool MarkdownActions::generateMarkdown(const QUuid &id, MarkdownMode mode) {
  return makeMarkdown(id, mode, true).has_value();
}

std::optional<QString> MarkdownActions::makeMarkdown(const QUuid &id, MarkdownMode mode,
                                                     bool userAsked) {
  // Copied into the finishing callback of the write below, which may run after this function has
  // returned, so it captures by value.
  const auto fail = [this, userAsked](const QString &reason) {
    if (userAsked)
      ActionFailure::report(this, tr("The Markdown could not be made: %1").arg(reason));
    else
      qCWarning(logActions).noquote() << "Making Markdown failed:" << reason;
  };
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty())
    return std::nullopt;
  const ScreenshotItem &item = found.first();
  std::optional<QList<OCRBlock>> blocks;
  try {
    if (const auto ocr = screenshots_->ocrResult(id))
      blocks = OCRBlock::decodeList(ocr->blocksJSON);
  } catch (const StoreError &error) {
    fail(error.message()); // unread is not "no text": nothing is marked
    return std::nullopt;
  }
  // No stored text and a text without blocks end the same way: the item is marked skipped and the
  // caller gets none. Failing to set that mark is logged even when the user asked, since the
  // answer is none either way.
  if (!blocks || blocks->isEmpty()) {
    writes_->run(
        [this, id] {
          screenshots_->update(id, [](ScreenshotItem &stored) {
            stored.setMarkdownStatus(ProcessingStatus::skipped);
          });
        },
        [](const std::optional<QString> &failure) {
          if (failure)
            qCWarning(logActions).noquote() << "Marking Markdown skipped failed:" << *failure;
        });
    return std::nullopt;
  }
  MarkdownMetadata metadata;
  metadata.title = item.title;
  metadata.sourceApp = item.sourceAppName;
  metadata.captureDate = item.captureDate;
  metadata.category = categoryName(item.categoryID);
  const QString markdown = MarkdownConverter::convert(*blocks, mode, metadata);
  // The text is there at once; the store takes it when it can (another program may hold it).
  auto refused = std::make_shared<bool>(false);
  // Both are shared pointers because the write and its finishing callback may run when the locals
  // of this call are gone. This one carries the updated record from the write to the callback,
  // which needs it for the index.
  auto stored = std::make_shared<std::optional<ScreenshotItem>>();
  writes_->run(
      [this, id, markdown, mode, stored] {
        *stored = screenshots_->update(id, [&](ScreenshotItem &record) {
          // Only these three fields are set, on the record the repository hands in. Writing back
          // `item`, which was read before the conversion, could undo an edit made since;
          // userEditedMarkdown is left alone.
          record.markdownText = markdown;
          record.markdownModeRaw = toString(mode);
          record.setMarkdownStatus(ProcessingStatus::done);
        });
      },
      [this, fail, refused, stored](const std::optional<QString> &failure) {
        if (failure) {
          *refused = true;
          return fail(*failure);
        }
        // Empty when there was no record to update: there is then nothing to index, though the
        // text is still returned.
        if (*stored)
          reindexSoon(**stored);
      });
  // Only a refusal that arrives before run() returns is seen here. While the write waits for a
  // busy store this is still false and the caller gets the text; if the store refuses later,
  // `fail` alone tells of it.
  if (*refused)
    return std::nullopt;
  return markdown;
}

void MarkdownActions::copyMarkdown(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty())
    return;
  // Text the item already has is copied as it is; only without any is it made, in the mode set as
  // default. If that gives none too, the clipboard keeps its content.
  std::optional<QString> text = effectiveMarkdown(found.first());
  if (!text)
    text = makeMarkdown(id, SettingsRepository(stack_).load().markdown.defaultMode, true);
  if (text)
    putText(*text);
}

void MarkdownActions::copyText(const QUuid &id) {
  std::optional<OCRResult> ocr;
  try {
    ocr = screenshots_->ocrResult(id);
  } catch (const StoreError &error) {
    ActionFailure::report(this, tr("The text could not be copied: %1").arg(error.message()));
    return;
  }
  if (!ocr || ocr->displayText().isEmpty())
    return;
  putText(ocr->displayText());
}

// Stores the edit and then has the item indexed again. `done` may be left out; when given, it is
// called after a failure as well as after a success.
void MarkdownActions::saveUserMarkdown(const QUuid &id, const QString &text,
                                       std::function<void(bool saved)> done) {
  auto stored = std::make_shared<std::optional<ScreenshotItem>>();
  writes_->run(
      [this, id, text, stored] {
        *stored = stack_.transaction([&] {
          // The update and the revision share one transaction, so neither is kept without the
          // other. For a missing item the update gives none and no revision is added.
          auto item = screenshots_->update(
              id, [&](ScreenshotItem &record) { record.userEditedMarkdown = text; });
          if (item)
            screenshots_->addRevision(id, TextRevision::create(newUuid(),
                                                               TextRevision::markdownEditKind, text,
                                                               QDateTime::currentDateTimeUtc()));
          return item;
        });
        // Thrown after the transaction but still inside the write, so that a missing item ends as
        // a failure. The callback below relies on it: without a failure `stored` holds a record
        // and is dereferenced unchecked.
        if (!*stored) // deleted for good while the sheet was open
          throw StoreError(StoreError::Kind::notFound, QString());
      },
      [this, stored, done = std::move(done)](const std::optional<QString> &failure) {
        if (failure)
          ActionFailure::report(this,
                                tr("The edited Markdown could not be saved: %1").arg(*failure));
        else
          reindexSoon(**stored);
        if (done)
          done(!failure);
      });
}

// Clears only the user's edit; the markdownText that makeMarkdown stored stays. No revision is
// added, and an item that no longer exists is not a failure here, there is just nothing to index.
void MarkdownActions::revertUserMarkdown(const QUuid &id) {
  auto stored = std::make_shared<std::optional<ScreenshotItem>>();
  writes_->run(
      [this, id, stored] {
        *stored = screenshots_->update(
            id, [](ScreenshotItem &record) { record.userEditedMarkdown = std::nullopt; });
      },
      [this, stored](const std::optional<QString> &failure) {
        if (failure)
          ActionFailure::report(this, tr("The Markdown could not be reverted: %1").arg(*failure));
        else if (*stored)
          reindexSoon(**stored);
      });
}

// `text` is called once the location is chosen, on this object's thread, because the continuation
// has `this` as its context. The future gives false for a missing chooser, a cancelled or empty
// path, text that is gone by then, a failed write and an exception on the way.
QFuture<bool> MarkdownActions::exportText(const QString &suggestedName,
                                          std::function<std::optional<QString>()> text) {
  if (!chooseSaveLocation)
    return QtFuture::makeReadyFuture(false);
  // The dialog may stay open for long: the text is read again once it has been answered.
  return chooseSaveLocation(suggestedName)
      .then(this,
            [this, text = std::move(text)](const std::optional<QString> &path) {
              if (!path || path->isEmpty())
                return false;
              const std::optional<QString> current = text();
              if (!current)
                return false;
              if (const std::optional<QString> failure = writeAtomically(*path, *current)) {
                ActionFailure::report(this,
                                      tr("The Markdown file could not be saved: %1").arg(*failure));
                return false;
              }
              return true;
            })
      .onFailed([] { return false; });
}

// Asks for a location only when there is text to save and, unlike copyMarkdown, makes none. The
// callback looks the item up again, so an edit stored while the dialog is open is exported, and an
// item gone by then gives no file.
QFuture<bool> MarkdownActions::exportMarkdown(const QUuid &id) {
  const QList<ScreenshotItem> found = items({id});
  if (found.isEmpty() || !effectiveMarkdown(found.first()))
    return QtFuture::makeReadyFuture(false);
  return exportText(exportFilename(found.first()), [this, id]() -> std::optional<QString> {
    const QList<ScreenshotItem> current = items({id});
    return current.isEmpty() ? std::nullopt : effectiveMarkdown(current.first());
  });
}

bool MarkdownActions::createManualStack(const QList<QUuid> &ids, StackDone done) {
  QList<ScreenshotItem> members = items(ids);
  // Counted on the items found, not on the ids passed in: two ids of which only one item is found
  // are refused.
  if (members.size() < 2)
    return false;
  // Oldest first, so that first() below gives the earliest capture for the title. The sort is
  // stable: captures at 10:05, 10:01 and 10:05 come out as the second, the first, then the third.
  std::stable_sort(members.begin(), members.end(),
                   [](const ScreenshotItem &a, const ScreenshotItem &b) {
                     return a.captureDate < b.captureDate;
                   });
  QList<QUuid> ordered;
  for (const ScreenshotItem &item : std::as_const(members))
    ordered.append(item.id);
  auto made = std::make_shared<std::optional<ScreenshotStack>>();
  writes_->run(
      [this, made, ordered, title = manualStackTitle(members.first().captureDate)] {
        *made = stacks_->createStack(title, ordered, StackRepository::manualSource);
      },
      [this, made, done = std::move(done)](const std::optional<QString> &failure) {
        if (failure)
          ActionFailure::report(this, tr("The stack could not be made: %1").arg(*failure));
        if (done)
          done(failure ? std::nullopt : *made);
      });
  return true;
}

// Builds the document anew, whatever text the stack has stored. A failed lookup is reported and
// then ends like an unknown stack, with none.
std::optional<QString> MarkdownActions::generateCombinedMarkdown(const QUuid &stackID) {
  std::optional<ScreenshotStack> stack;
  try {
    stack = stacks_->find(stackID);
  } catch (const StoreError &error) {
    ActionFailure::report(this,
                          tr("The stack's Markdown could not be made: %1").arg(error.message()));
  }
  if (!stack)
    return std::nullopt;
  QStringList parts;
  for (const ScreenshotItem &member : stacks_->orderedMembers(stackID)) {
    std::optional<QString> part = effectiveMarkdown(member);
    // Made in the clean mode, not the default one from the settings, and stored with the member as
    // well. A member that yields nothing is left out: of three members with one lacking recognised
    // text, two parts are merged.
    if (!part)
      part = makeMarkdown(member.id, MarkdownMode::clean, true);
    if (part)
      parts.append(*part);
  }
  if (parts.isEmpty())
    return std::nullopt;
  const QString combined =
      StackMarkdown::document(stack->title, OverlapMerger::merge(parts, combinedOverlapLines));
  // The text is handed out at once; one the store refuses is made again next time.
  writes_->run([this, stackID, combined] { stacks_->setCombinedMarkdown(stackID, combined); },
               [](const std::optional<QString> &failure) {
                 if (failure)
                   qCWarning(logActions).noquote()
                       << "Keeping a stack's combined Markdown failed:" << *failure;
               });
  return combined;
}

std::optional<QString> MarkdownActions::combinedText(const QUuid &stackID) {
  std::optional<ScreenshotStack> stack;
  try {
    stack = stacks_->find(stackID);
  } catch (const StoreError &error) {
    ActionFailure::report(this,
                          tr("The stack's Markdown could not be read: %1").arg(error.message()));
  }
  if (!stack)
    return std::nullopt;
  // A stored text is returned as it is, even an empty one; only a stack without any has it
  // generated.
  if (stack->combinedMarkdown)
    return stack->combinedMarkdown;
  return generateCombinedMarkdown(stackID);
}

void MarkdownActions::copyCombinedMarkdown(const QUuid &stackID) {
  if (const std::optional<QString> text = combinedText(stackID))
    putText(*text);
}

QFuture<bool> MarkdownActions::exportCombinedMarkdown(const QUuid &stackID) {
  std::optional<ScreenshotStack> stack;
  try {
    stack = stacks_->find(stackID);
  } catch (const StoreError &error) {
    ActionFailure::report(this,
                          tr("The stack's Markdown could not be read: %1").arg(error.message()));
  }
  // combinedText may make and store the text at this point, so no dialog opens for a stack that
  // yields none. It is asked again after the dialog and can then return the stored text.
  if (!stack || !combinedText(stackID))
    return QtFuture::makeReadyFuture(false);
  return exportText(stackExportFilename(*stack), [this, stackID] { return combinedText(stackID); });
}

} // namespace quorvane
