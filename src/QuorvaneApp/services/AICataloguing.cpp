/*
 * Sends the recognized text of screenshots to an AI provider, one item at a time, and stores the
 * titles, summaries, categories and tags that come back. enhanceWithAI claims the single run slot
 * and gets a provider, continueRun picks the items and may ask for consent, sendNext works through
 * the batch, and finishRun books the usage and frees the slot. A shared Run carries the state
 * between these asynchronous steps. Statuses, results and usage are written through one queue, so
 * a store that is busy delays them without holding up the run.
 */
#include "QuorvaneApp/services/AICataloguing.h"

#include "QuorvaneApp/services/ActionFailure.h"

#include "AIKit/AIProviderError.h"
#include "AIKit/AnthropicProvider.h"
#include "AIKit/MockAIProvider.h"
#include "AIKit/TextUnits.h"
#include "PersistenceKit/JobRepository.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "PersistenceKit/SettingsRepository.h"
#include "Platform/KeychainStore.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPromise>

namespace quorvane {

namespace {

// How a failed call ends for the run. A failed call never counts against the monthly
// allowance: only applied results do.
struct FailureEffect {
  QString message;
  bool stops = false; // the next call would fail the same way: the provider is down, limiting
                      // us, unreachable, or refuses the key
};

// Rethrows the stored exception to sort it by type. Handlers are tried from top to bottom, so the
// AI error types have to stand before the broader ones.
FailureEffect describeFailure(const std::exception_ptr &failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const AIProviderError &error) {
    using Case = AIProviderError::Case;
    // Other provider errors may concern just the one item, so the run goes on to the next.
    const Case c = error.errorCase();
    return {error.message(),
            c == Case::invalidAPIKey || c == Case::rateLimited || c == Case::serverError};
  } catch (const AITransportError &error) {
    return {error.message(), true};
  } catch (const Error &error) {
    return {error.message(), false};
  } catch (const std::exception &error) {
    return {QString::fromUtf8(error.what()), false};
  } catch (...) {
    // Not an exception class: it carries no reason, so the general message below is all.
  }
  return {QCoreApplication::translate("quorvane::AICataloguing", "The AI request failed."), false};
}

} // namespace

// State of one run, held by the continuations through a shared pointer, so it lives until the last
// of them is done.
struct AICataloguing::Run {
  QList<QUuid> itemIDs;
  bool interactive = false;
  std::shared_ptr<AIProvider> provider;
  // Fixed when the run begins: a run that passes midnight at the end of a month is booked to the
  // month it began in.
  QString monthKey;
  // The eligible part of itemIDs, cut to what is left of the monthly allowance.
  QList<QUuid> batch;
  qsizetype next = 0;
  std::int64_t usage = 0; // results of this run applied, which count against the limit
  bool stopped = false;
  QList<QString> categoryNames;
  QPromise<void> promise;
};

AICataloguing::AICataloguing(PersistenceStack &stack, QObject *parent)
    : AICataloguing(stack, Options(), parent) {}

AICataloguing::AICataloguing(PersistenceStack &stack, Options options, QObject *parent)
    : QObject(parent), stack_(stack), options_(std::move(options)), writes_(stack) {
  WriteQueue::Timing timing;
  timing.giveUpAfter = WriteQueue::never; // a paid answer is not dropped for a busy store
  writes_.setTiming(timing);
  if (!options_.confirmer) // nobody to ask: nothing is sent
    options_.confirmer = [](int, const QString &) {
      return QtFuture::makeReadyFuture(Confirmation{});
    };
  if (!options_.keyReader)
    options_.keyReader = [] { return KeychainStore::get(KeychainStore::anthropicAccount); };
  if (!options_.providerFactory) {
    options_.providerFactory = [this](const QString &key, const QString &model) {
      // Made for the first provider that needs the network and reused by later ones, which get a
      // plain pointer and do not own it.
      if (!session_)
        session_ = std::make_unique<QNetworkAccessManager>();
      return std::make_shared<AnthropicProvider>(key, model, session_.get());
    };
  }
}

AICataloguing::~AICataloguing() {
  // Quitting during a call: closing the network session cancels the request, whose answer
  // would land in a hub that is going away. The item stays "running" in the store and goes
  // back to its former state at the next start. Blocked signals mark the object as going away.
  blockSignals(true);
  session_.reset();
  // Answers that arrived but still wait for the store are dealt with here, as the queue goes away
  // with this object.
  writes_.finishPending([](const std::exception &error) {
    ActionFailure::log("An AI result kept for a busy store was not stored:", error);
  });
}

// Queues a change and returns without its outcome: success calls stored, failure is only logged.
// The queue keeps failedLog as a bare pointer, so pass a string literal or other text that
// outlives the write.
void AICataloguing::write(WriteQueue::Write change, const char *failedLog,
                          std::function<void()> stored) {
  writes_.run(std::move(change),
              [failedLog, stored = std::move(stored)](std::exception_ptr failure) {
                if (!failure) {
                  if (stored)
                    stored();
                  return;
                }
                try {
                  std::rethrow_exception(failure);
                } catch (const std::exception &error) {
                  ActionFailure::log(failedLog, error);
                } catch (...) {
                  qCWarning(logActions) << failedLog;
                }
              });
}

void AICataloguing::setAiStatus(const QUuid &id, ProcessingStatus status, const char *failedLog) {
  write(
      [this, id, status] {
        ScreenshotRepository(stack_).update(id,
                                            [status](ScreenshotItem &i) { i.setAiStatus(status); });
      },
      failedLog);
}

// For changes nobody waits on: they take their turn in the queue and a failure is only logged.
// saveSettings writes at once and returns the reason instead.
void AICataloguing::keepSettings(const std::function<void(SettingsData &)> &change) {
  write([this, change] { storeSettings(change); }, "Saving the AI settings failed:");
}

QDateTime AICataloguing::now() const {
  return options_.now ? options_.now() : QDateTime::currentDateTime();
}

void AICataloguing::setRunning(bool running) {
  if (running_ == running)
    return;
  running_ = running;
  if (onRunningChanged)
    onRunningChanged(running);
}

// Reports every call, even when the text is unchanged; the listener has to compare if it cares
// about repeats.
void AICataloguing::setLastAIError(const std::optional<QString> &text) {
  lastError_ = text;
  if (onLastErrorChanged)
    onLastErrorChanged(text);
}

SettingsData::AI AICataloguing::aiSettings() const {
  return SettingsRepository(stack_).load().ai;
}

// The key reader is not consulted while AI is switched off.
QFuture<bool> AICataloguing::aiIsConfigured() const {
  if (!aiSettings().enabled)
    return QtFuture::makeReadyFuture(false);
  return options_.keyReader().then(
      [](const std::optional<QString> &key) { return key.has_value() && !key->isEmpty(); });
}

// Yields a null provider when AI is off or there is no key. That is not an error: enhanceWithAI
// then ends the run without a message. The offline provider needs no key.
QFuture<std::shared_ptr<AIProvider>> AICataloguing::buildProvider() {
  const SettingsData::AI ai = aiSettings();
  if (!ai.enabled)
    return QtFuture::makeReadyFuture(std::shared_ptr<AIProvider>());
  if (ai.provider == offlineProviderSetting)
    return QtFuture::makeReadyFuture(
        std::shared_ptr<AIProvider>(std::make_shared<MockAIProvider>()));
  // Factory and model are copied now because the key may arrive later; a settings change in
  // between does not affect this provider.
  const ProviderFactory factory = options_.providerFactory;
  const QString model = ai.model;
  return options_.keyReader().then(
      this, [factory, model](const std::optional<QString> &key) -> std::shared_ptr<AIProvider> {
        if (!key || key->isEmpty())
          return {};
        return factory(*key, model);
      });
}

// March 2025 gives "2025-03". Keys are compared for equality with the stored usageMonth, so a
// change of format would make the stored count start again from zero.
QString AICataloguing::monthKey(const QDate &date) {
  // QDate counts in the proleptic Gregorian calendar; no locale takes part.
  return QStringLiteral("%1-%2")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString AICataloguing::limitMessage(std::int64_t monthlyLimit) {
  return tr("Monthly AI limit reached (%1). Raise it in Settings.").arg(monthlyLimit);
}

QString AICataloguing::confirmationMessage(int count, const QString &providerName) {
  if (count == 1)
    return tr("Send this screenshot's text to %1?").arg(providerName);
  return tr("Send text from %n screenshots to %1?", nullptr, count).arg(providerName);
}

QString AICataloguing::confirmationInformativeText(const QString &providerName) {
  return tr("Only the recognized text is sent \u2014 never the image itself. %1 processes it "
            "under your own API key to suggest a title, summary, category, and tags.")
      .arg(providerName);
}

std::optional<QString>
AICataloguing::saveSettings(const std::function<void(SettingsData &)> &change) {
  try {
    storeSettings(change);
  } catch (const std::exception &error) {
    const QString reason = ActionFailure::reason(error);
    qCWarning(logActions).noquote() << "Saving the AI settings failed:" << reason;
    return reason; // nothing changed
  }
  return std::nullopt;
}

void AICataloguing::storeSettings(const std::function<void(SettingsData &)> &change) {
  // Read under the write's lock: the document changed is the one stored now.
  stack_.transaction([&] {
    SettingsRepository settings(stack_);
    SettingsData document = settings.load();
    change(document);
    settings.save(document);
  });
  // Emitted after the transaction call has returned, so listeners that load the settings find the
  // change; an exception leaves before this line and nothing is announced.
  emit configurationChanged();
}

// An item qualifies when its text recognition is done and gave some text, and neither its source
// app nor one of its projects is excluded.
bool AICataloguing::eligible(const QUuid &id, const SettingsData::AI &ai) const {
  try {
    ScreenshotRepository screenshots(stack_);
    const std::optional<ScreenshotItem> item = screenshots.find(id);
    if (!item || item->ocrStatus() != ProcessingStatus::done)
      return false;
    const std::optional<OCRResult> ocr = screenshots.ocrResult(id);
    if (!ocr || ocr->rawText.isEmpty())
      return false;
    if (item->sourceBundleID && ai.excludedBundleIDs.contains(*item->sourceBundleID))
      return false;
    for (const Project &project : OrganizationRepository(stack_).projects(id))
      if (ai.excludedProjectIDs.contains(project.id))
        return false;
    return true;
  } catch (const std::exception &) {
    // If the exclusions cannot be read, the item counts as excluded and its text is not sent.
    return false;
  }
}

// The returned future finishes when the run ends, also when nothing was sent, and carries no
// failure; errors go through setLastAIError. A call made during a run gets a future that is
// already finished.
QFuture<void> AICataloguing::enhanceWithAI(const QList<QUuid> &itemIDs, bool interactive) {
  if (busy_)
    return QtFuture::makeReadyFuture(); // dropped, not queued
  // Set before the key is read, while running_ changes only once there is something to send.
  // Testing running_ instead would let a second run in during that gap.
  busy_ = true;
  auto run = std::make_shared<Run>();
  run->itemIDs = itemIDs;
  run->interactive = interactive;
  run->promise.start();
  QFuture<void> done = run->promise.future();
  // Taking the future rather than its value makes this run after a failure or cancellation too;
  // otherwise busy_ would stay set and later runs would be dropped.
  buildProvider().then(this, [this, run](QFuture<std::shared_ptr<AIProvider>> future) {
    std::shared_ptr<AIProvider> provider;
    std::optional<QString> failure;
    try {
      // A cancelled future holds no result, and asking it for one is not allowed, hence the count
      // first.
      if (future.resultCount() > 0)
        provider = future.result();
      else
        future.waitForFinished(); // rethrows what the key reader failed with
    } catch (const std::exception &error) {
      failure = ActionFailure::reason(error);
    } catch (...) {
      failure = tr("The AI request failed.");
    }
    if (failure) {
      // The run's failures are told like those of its requests.
      qCWarning(logActions).noquote() << "The AI provider could not be made:" << *failure;
      setLastAIError(failure);
    }
    if (!provider)
      return finishRun(run, false);
    run->provider = std::move(provider);
    continueRun(run);
  });
  return done;
}

// Picks the items to send, checks the month's allowance and asks for consent where needed. Each
// early return goes through finishRun without saving usage, since nothing was sent.
void AICataloguing::continueRun(const std::shared_ptr<Run> &run) {
  SettingsData copy = SettingsRepository(stack_).load();
  run->monthKey = monthKey(now().date());
  // Only this copy is reset, to work out the allowance. The stored count moves to the new month in
  // finishRun.
  if (copy.ai.usageMonth != run->monthKey) {
    copy.ai.usageMonth = run->monthKey;
    copy.ai.usedThisMonth = 0;
  }
  QList<QUuid> eligibleIDs;
  for (const QUuid &id : std::as_const(run->itemIDs))
    if (eligible(id, copy.ai))
      eligibleIDs.append(id);
  // Tested before the allowance, so a run with nothing to send does not report a reached limit.
  if (eligibleIDs.isEmpty())
    return finishRun(run, false);
  const std::int64_t remaining = copy.ai.monthlyLimit - copy.ai.usedThisMonth;
  // The difference is negative when the limit was lowered below what has been used, so this tests
  // for less than one rather than for zero.
  if (remaining < 1) {
    setLastAIError(limitMessage(copy.ai.monthlyLimit));
    return finishRun(run, false);
  }
  // With a limit of 100, 97 used and 5 eligible items, 3 remain and the first 3 in the requested
  // order are sent; the other two keep their status.
  run->batch = eligibleIDs.mid(0, qsizetype(std::min<std::int64_t>(remaining, eligibleIDs.size())));

  // Shown as running before anyone is asked, so the menu cannot start a second run meanwhile.
  setRunning(true);
  // The old error is cleared only once sending begins, so declining the question leaves it in
  // place.
  auto start = [this, run] {
    setLastAIError(std::nullopt);
    try {
      for (const Category &category : OrganizationRepository(stack_).fetchCategories(false))
        run->categoryNames.append(category.name);
    } catch (const std::exception &error) {
      // The provider is asked without the categories to choose from.
      ActionFailure::log("Reading the categories for AI cataloguing failed:", error);
    }
    sendNext(run);
  };
  // Runs that are not interactive skip the question and start directly.
  if (run->interactive && copy.ai.confirmBeforeCloudProcessing) {
    options_.confirmer(int(run->batch.size()), run->provider->displayName())
        .then(this, [this, run, start](QFuture<Confirmation> future) {
          Confirmation answer;
          if (future.resultCount() > 0) {
            try {
              answer = future.result();
            } catch (...) {
              // A question that ended without an answer is a "no": nothing is sent.
            }
          }
          if (!answer.send)
            return finishRun(run, false);
          // Reached only after a yes, so "don't ask again" given together with a no is not stored.
          if (answer.dontAskAgain)
            keepSettings([](SettingsData &s) { s.ai.confirmBeforeCloudProcessing = false; });
          start();
        });
    return;
  }
  start();
}

// Sends one item and calls itself again from the answer's continuation, so one request is open at
// a time. The run ends when the batch is used up or a failure has set stopped.
void AICataloguing::sendNext(const std::shared_ptr<Run> &run) {
  if (run->stopped || run->next >= run->batch.size())
    return finishRun(run, true);
  // The index moves on before anything can fail, so an item that fails is not tried again in this
  // run.
  const QUuid id = run->batch.at(run->next++);
  ScreenshotRepository screenshots(stack_);
  std::optional<ScreenshotItem> item;
  std::optional<OCRResult> ocr;
  try {
    item = screenshots.find(id);
    ocr = screenshots.ocrResult(id);
  } catch (const std::exception &error) {
    ActionFailure::log("Reading an item for AI cataloguing failed:", error);
  }
  if (!item) // gone meanwhile, or unreadable
    return sendNext(run);
  setAiStatus(id, ProcessingStatus::running, "Marking an item for AI cataloguing failed:");

  CatalogInput input;
  // The cleaned text is preferred and the raw text is the fallback.
  input.ocrText = ocr ? (ocr->cleanText ? *ocr->cleanText : ocr->rawText) : QString();
  input.currentTitle = item->title;
  input.sourceApp = item->sourceAppName;
  input.captureDate = item->captureDate;
  input.categoryNames = run->categoryNames;

  // Also runs when the call failed or was cancelled, which lets the loop go on or end properly.
  run->provider->catalog(input).then(this, [this, run, id](QFuture<CatalogResult> future) {
    if (signalsBlocked()) // the hub is going away
      return;
    std::exception_ptr failure;
    std::optional<CatalogResult> result;
    try {
      if (future.resultCount() > 0)
        result = future.result();
      else
        future.waitForFinished(); // rethrows a stored exception
    } catch (...) {
      failure = std::current_exception();
    }
    if (result) {
      apply(*result, id, run->provider->id());
      // Counted as soon as an answer arrives; apply only queues the storing.
      ++run->usage;
    } else {
      // Neither a result nor an exception means the call was cancelled, which also ends the run.
      const FailureEffect effect = failure
                                       ? describeFailure(failure)
                                       : FailureEffect{tr("The AI request was cancelled."), true};
      setAiStatus(id, ProcessingStatus::failed, "Marking a failed AI request failed:");
      qCWarning(logActions).noquote() << "AI cataloguing failed:" << effect.message;
      setLastAIError(effect.message);
      if (onItemFailed)
        onItemFailed(id, effect.message);
      // Items after this one are not touched and keep their status.
      if (effect.stops)
        run->stopped = true;
    }
    sendNext(run);
  });
}

// Ends a run by whichever path it got here. saveUsage is true only when the run reached sendNext.
void AICataloguing::finishRun(const std::shared_ptr<Run> &run, bool saveUsage) {
  if (saveUsage) {
    // Settings saved meanwhile (the AI tab saves each control at once) are kept: only this
    // run's calls are added to what is stored now.
    const QString key = run->monthKey;
    const std::int64_t usage = run->usage;
    keepSettings([key, usage](SettingsData &s) {
      // The stored month can differ from the run's, as continueRun reset only its copy. Counting
      // then starts at zero: 40 stored for the old month and 3 new results give 3.
      if (s.ai.usageMonth != key) {
        s.ai.usageMonth = key;
        s.ai.usedThisMonth = 0;
      }
      s.ai.usedThisMonth += usage;
    });
  }
  setRunning(false);
  // Cleared before the promise finishes, so whoever waits on the future can start the next run at
  // once.
  busy_ = false;
  run->promise.finish();
}

// Limits what a provider's answer can put into the store: texts become clean lines cut to length.
// The category is not cut because it only serves to look up an existing one.
CatalogResult AICataloguing::bounded(const CatalogResult &result) {
  CatalogResult out;
  out.title = TextUnits::leftCharacters(TextUnits::cleanLine(result.title), titleLimit);
  out.summary = TextUnits::leftCharacters(TextUnits::cleanLine(result.summary), summaryLimit);
  out.category = TextUnits::cleanLine(result.category);
  for (const QString &tag : result.tags) {
    // Counts the tags kept, not those read, so empty and repeated ones take up no place.
    if (out.tags.size() == tagLimit)
      break;
    // Cut before comparing: two long tags that agree up to the length limit become one. The
    // comparison respects case, so "Photo" and "photo" both stay.
    const QString clean = TextUnits::leftCharacters(TextUnits::cleanLine(tag), tagLengthLimit);
    if (!clean.isEmpty() && !out.tags.contains(clean))
      out.tags.append(clean);
  }
  return out;
}

// Clears "running" marks left by a session that ended during a call and returns how many items
// changed. An item with a finished AI job goes back to done, others to skipped. Call it before a
// run starts, because it cannot tell a leftover mark from one in use.
std::int64_t AICataloguing::resetInterrupted() {
  return stack_.transaction([&] {
    SqliteDatabase &db = stack_.database();
    auto reset = db.prepare(
        QStringLiteral("UPDATE ScreenshotItem SET "
                       "aiStatusRaw = CASE WHEN EXISTS (SELECT 1 FROM ProcessingJob j WHERE "
                       "j.screenshotID = ScreenshotItem.id AND j.jobTypeRaw = 'aiCatalog' AND "
                       "j.statusRaw = 'done') THEN 'done' ELSE 'skipped' END, "
                       "modifiedDate = ? WHERE aiStatusRaw = 'running'"));
    reset.bindAll(QDateTime::currentDateTimeUtc());
    reset.run();
    return db.changes();
  });
}

void AICataloguing::apply(const CatalogResult &answer, const QUuid &itemID,
                          const QString &providerID) {
  const CatalogResult result = bounded(answer);
  // The write may happen after this function has returned, so the flag is shared between the write
  // and the callback that reads it.
  auto applied = std::make_shared<bool>(false);
  // One write: the item shows its result and "done" together, after the writes asked before.
  write([this, result, itemID, providerID,
         applied] { stack_.transaction([&] { *applied = store(result, itemID, providerID); }); },
        "Storing an AI result failed:",
        [this, itemID, applied] {
          // The flag is false when the item was deleted before its result could be stored; nobody
          // is told of a result then.
          if (*applied && onApplied)
            onApplied(itemID);
        });
}

// Writes one answer into an item and returns false only if the item no longer exists. Relies on
// apply's transaction to make the steps appear together.
bool AICataloguing::store(const CatalogResult &result, const QUuid &itemID,
                          const QString &providerID) {
  ScreenshotRepository screenshots(stack_);
  OrganizationRepository organization(stack_);
  const QString userProvenance = toString(Provenance::user);
  const QString cloudProvenance = toString(Provenance::cloud);
  const std::optional<ScreenshotItem> item = screenshots.update(itemID, [&](ScreenshotItem &i) {
    // Text the user wrote is never replaced, and an empty answer leaves the present text. An
    // earlier AI title can be replaced by a newer one.
    if (i.titleProvenanceRaw != userProvenance && !result.title.isEmpty()) {
      i.title = result.title;
      i.titleProvenanceRaw = cloudProvenance;
    }
    if (i.summaryProvenanceRaw != userProvenance && !result.summary.isEmpty()) {
      i.summary = result.summary;
      i.summaryProvenanceRaw = cloudProvenance;
    }
  });
  if (!item)
    return false;

  // Inside the write's transaction each step below is a savepoint of its own: one that fails
  // leaves the others.
  if (!item->categoryID) {
    // Runs only for an item without a category, so an earlier choice stays. A name that matches no
    // category leaves it unset.
    try {
      // Only an existing category is assigned; none is created.
      if (const auto category = organization.findCategory(result.category))
        organization.assign(category->id, itemID);
    } catch (const std::exception &error) {
      ActionFailure::log("Assigning the AI category failed:", error);
    }
  }
  for (const QString &tag : result.tags) {
    try {
      organization.tag(itemID, tag);
    } catch (const std::exception &error) {
      ActionFailure::log("Storing an AI tag failed:", error);
    }
  }
  try {
    screenshots.update(itemID, [](ScreenshotItem &i) { i.setAiStatus(ProcessingStatus::done); });
  } catch (const std::exception &error) {
    ActionFailure::log("Marking an AI result done failed:", error);
  }
  // This finished job is what resetInterrupted looks for: if a later run on the item is cut short,
  // its status returns to done instead of skipped.
  ProcessingJob job = ProcessingJob::create(newUuid(), itemID, JobType::aiCatalog, jobAttempts);
  job.setStatus(JobStatus::done);
  job.completedDate = QDateTime::currentDateTimeUtc();
  job.provider = providerID;
  job.model = aiSettings().model;
  try {
    JobRepository(stack_).insert(job);
  } catch (const std::exception &error) {
    ActionFailure::log("Recording the AI job failed:", error);
  }
  // True even if a category, tag or job step failed, so onApplied still fires for the item.
  return true;
}

} // namespace quorvane
