/*
 * Runs a directory watcher for each folder the user chose, each folder a screenshot tool saves
 * into and the screenshot folder last left, and passes on what they find under a key for its
 * source. start() builds the set in that order and leaves out tool and former folders already
 * watched. It adds to the running set without clearing it, so a restart needs stop() first.
 * followScreenshotFolderChange() only records the move and says whether a restart is due; it has
 * to run before stop(), which clears the path it compares with.
 */
#include "QuorvaneApp/services/FolderWatching.h"
#include "QuorvaneApp/services/ImportPaths.h"
#include "QuorvaneApp/services/ImportQueue.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/services/UserWrites.h"

#include "CaptureKit/FolderWatcher.h"
#include "CaptureKit/ScreenshotHeuristics.h"
#include "QuorvaneCore/Log.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace quorvane {

using ImportPaths::clean;

namespace {

// The log's words for a file a watcher cannot take.
QString refusalText(const FolderWatcher::RefusedFile &file) {
  switch (file.reason) {
  case ImportReason::Kind::nameNotText:
    return QStringLiteral("its name is not valid UTF-8. Rename the file to import it.");
  case ImportReason::Kind::notAFile:
    return QStringLiteral("it is not a regular file (a pipe, a socket or a device).");
  case ImportReason::Kind::brokenLink:
    return QStringLiteral("it is a link that leads nowhere or round in a loop.");
  case ImportReason::Kind::noExtension:
    return QStringLiteral("its name has no extension. Add one, such as .png, to import it.");
  // Reasons without a sentence of their own are logged by their key.
  default:
    return ImportReason::key(file.reason);
  }
}

} // namespace

// Owned by watches_ alone; the signal handlers and the rescan timer hold weak pointers and check
// `cancelled` before they act.
struct FolderWatching::Watch {
  std::unique_ptr<FolderWatcher> watcher;
  Source source;
  bool cancelled = false;
  QList<FolderWatcher::RefusedFile> refused; // files it cannot take, with why
};

// `previous` is tested first: such a source has no folderID either, and would otherwise share the
// key of the current screenshot folders. Those all share one key, as they share one stored marker.
QString FolderWatching::Source::key() const {
  if (previous)
    return QStringLiteral("previous-screenshots");
  return folderID ? folderID->toString(QUuid::WithoutBraces) : QStringLiteral("screenshots");
}

FolderWatching::FolderWatching(SettingsRepository &settings, UserWrites &writes,
                               std::shared_ptr<ScreenshotLocationSource> location,
                               QString visibleRoot, std::chrono::milliseconds rescanInterval,
                               QObject *parent)
    : QObject(parent), settings_(settings), writes_(writes), location_(std::move(location)),
      visibleRoot_(std::move(visibleRoot)), rescanInterval_(rescanInterval) {
  rescanTimer_.setInterval(rescanInterval_);
}

// The watchers are stopped here and destroyed with watches_, without the deferred deletion stop()
// uses.
FolderWatching::~FolderWatching() {
  for (const auto &watch : std::as_const(watches_)) {
    watch->cancelled = true;
    if (watch->watcher)
      watch->watcher->stop();
  }
}

void FolderWatching::start() {
  const SettingsData settings = settings_.load();
  QSet<QString> extensions;
  for (const QString &type : settings.capture.importFileTypes)
    extensions.insert(type);
  const QStringList ignore = settings.capture.ignoreFilenamePatterns;
  const QString visibleRoot = clean(visibleRoot_);

  QList<WatchedFolder> folders;
  // A failed read leaves the list empty, and the screenshot folders below are still watched.
  try {
    folders = settings_.activeWatchedFolders();
  } catch (const std::exception &error) {
    qCWarning(logCapture).noquote() << "Reading the watched folders failed:" << error.what();
  }
  QList<WatchedFolder> missing;
  for (const WatchedFolder &folder : std::as_const(folders)) {
    FolderBookmarks::ResolvedFolder resolved;
    try {
      resolved = FolderBookmarks::resolve(folder.bookmarkData);
      if (resolved.isStale) {
        const QByteArray renewed = FolderBookmarks::makeBookmark(resolved.url);
        SettingsRepository *settings = &settings_;
        // The jobs hold their own copies of the id, the bookmark and the path, so neither depends
        // on this loop's variables if it runs later.
        writes_.run(
            [settings, id = folder.id, renewed] {
              settings->updateWatchedFolder(id,
                                            [&](WatchedFolder &f) { f.bookmarkData = renewed; });
            },
            [path = folder.displayPath](const std::optional<QString> &failure) {
              // The folder is still watched; the renewal is tried again at the next start.
              if (failure)
                qCWarning(logCapture).noquote()
                    << "Renewing the bookmark of" << path << "failed:" << *failure;
            });
      }
    } catch (const std::exception &error) {
      qCWarning(logCapture).noquote() << QStringLiteral("Bookmark resolution failed for %1: %2")
                                             .arg(folder.displayPath, error.what());
      missing.append(folder); // listed in Settings until chosen again
      continue;
    }
    // Only the visible library folder is watched without the screenshots-only filter. Both paths
    // are cleaned before the comparison, so two spellings of one folder count as the same.
    const bool screenshotsOnly = clean(resolved.url) != visibleRoot;
    startWatcher(resolved.url, extensions, ignore, screenshotsOnly, folder.lastScanDate,
                 Source{folder.id});
  }

  // Every folder an installed screenshot tool saves into, the current one first: redirecting
  // one tool leaves the others saving where they did.
  ScreenshotHeuristics::setToolNamePatterns(location_->toolFileNamePatterns());
  const QString screenshotFolder = location_->current();
  const QList<ScreenshotToolFolder> toolFolders = location_->toolFolders();
  // Read once, when the first tool folder needs it, so these folders all start from the same
  // moment. If each is already watched, no marker is read or created.
  std::optional<QDateTime> toolCutoff;
  for (const ScreenshotToolFolder &tool : toolFolders) {
    const QString cleanFolder = clean(tool.folder);
    // watchedPaths_ grows with each startWatcher() that succeeds, so this also catches two tools
    // saving into one folder: the second finds the path the first just added.
    const bool alreadyWatched =
        std::any_of(watchedPaths_.cbegin(), watchedPaths_.cend(),
                    [&](const QString &path) { return clean(path) == cleanFolder; });
    if (alreadyWatched)
      continue;
    if (!toolCutoff)
      toolCutoff = screenshotDirectoryCutoff();
    startWatcher(tool.folder, extensions, ignore, true, *toolCutoff, Source{std::nullopt});
    qCInfo(logCapture).noquote() << "Watching screenshot directory:" << tool.folder
                                 << tool.tools.join(QStringLiteral(", "));
  }
  // Comes last, so a folder that is the user's own or a tool's again keeps that watch, and its
  // key, instead of getting a second one.
  if (previousScreenshotFolder_) {
    const QString previous = clean(*previousScreenshotFolder_);
    const bool watched = std::any_of(watchedPaths_.cbegin(), watchedPaths_.cend(),
                                     [&](const QString &path) { return clean(path) == previous; });
    if (!watched)
      startWatcher(*previousScreenshotFolder_, extensions, ignore, true, previousScreenshotCutoff_,
                   Source{std::nullopt, true});
  }
  setScreenshotDirectoryPath(screenshotFolder);
  setWatching(!watches_.isEmpty());
  // Compared by id and in order, before the old list is overwritten, so a restart that finds the
  // same folders missing sends no signal. The size test comes first because std::equal with three
  // iterators would read past the end of a shorter missingFolders_.
  const bool missingChanged =
      missing.size() != missingFolders_.size() ||
      !std::equal(missing.cbegin(), missing.cend(), missingFolders_.cbegin(),
                  [](const WatchedFolder &a, const WatchedFolder &b) { return a.id == b.id; });
  missingFolders_ = missing;
  if (missingChanged)
    emit missingFoldersChanged();

  rescanTimer_.stop();
  // Weak pointers, so the timer's handler doesn't keep a Watch alive after stop() has dropped it.
  QList<std::weak_ptr<Watch>> captured;
  for (const auto &watch : std::as_const(watches_))
    captured.append(watch);
  // The handler of the previous start() goes first; otherwise each restart would add one more, and
  // a single timeout would emit rescanned() several times.
  disconnect(&rescanTimer_, &QTimer::timeout, nullptr, nullptr);
  connect(&rescanTimer_, &QTimer::timeout, this, [this, captured] {
    for (const std::weak_ptr<Watch> &weak : captured)
      if (const auto watch = weak.lock(); watch && watch->watcher && !watch->cancelled)
        watch->watcher->rescan();
    emit rescanned();
  });
  rescanTimer_.start(rescanInterval_);
}

// Adds a watch and publishes its path, or only logs and returns when the folder is missing and no
// tool is expected to make it. Such a folder appears in neither watches_ nor watchedPaths_.
void FolderWatching::startWatcher(const QString &path, const QSet<QString> &extensions,
                                  const QStringList &ignore, bool screenshotsOnly,
                                  const std::optional<QDateTime> &cutoff, const Source &source) {
  const QFileInfo info(path);
  const bool exists = info.exists() && info.isDir();
  const bool readable = info.isReadable();
  qCInfo(logCapture).noquote() << QStringLiteral("Watch start: %1 — exists=%2 readable=%3 "
                                                 "screenshotsOnly=%4")
                                      .arg(path)
                                      .arg(int(exists))
                                      .arg(int(readable))
                                      .arg(int(screenshotsOnly));
  // A screenshot folder that the tool makes at its first capture (GNOME Shell's) is watched
  // before it exists: the watcher takes it up when it appears, with the same cut-off.
  bool awaited = false;
  // A folder the user chose is not waited for, even if its path is also a tool's: its source
  // carries a folderID.
  if (!source.folderID)
    for (const ScreenshotToolFolder &tool : location_->toolFolders())
      awaited = awaited || (tool.madeAtFirstCapture && clean(tool.folder) == clean(path));
  if (!exists && !awaited) {
    qCWarning(logCapture).noquote() << "Watch target does not exist:" << path;
    return;
  }
  if (!exists)
    qCInfo(logCapture).noquote() << "Screenshot folder not there yet; watching for it:" << path;
  auto watch = std::make_shared<Watch>();
  watch->source = source;
  watch->watcher = std::make_unique<FolderWatcher>(path, extensions, ignore, screenshotsOnly);
  // The handlers below must not capture the shared pointer: the Watch owns the watcher, whose
  // connections would then own the Watch, and neither would ever be freed.
  std::weak_ptr<Watch> weak = watch;
  connect(watch->watcher.get(), &FolderWatcher::fileFound, this, [this, weak](const QString &file) {
    if (auto watch = weak.lock(); watch && !watch->cancelled)
      emit fileFound(file, watch->source.key());
  });
  connect(watch->watcher.get(), &FolderWatcher::listed, this, [this, weak](const QDateTime &at) {
    // The former screenshot folder is watched for this session only: its marker stays.
    if (auto watch = weak.lock(); watch && !watch->cancelled && !watch->source.previous)
      emit listed(watch->source.key(), watch->source.folderID, at);
  });
  connect(watch->watcher.get(), &FolderWatcher::refusedChanged, this,
          [this, weak](const QList<FolderWatcher::RefusedFile> &refused) {
            auto watch = weak.lock();
            if (!watch || watch->cancelled)
              return;
            // The signal carries the whole list, so only files not in the last one are logged:
            // after [a], a list of [a, b] logs b alone.
            for (const FolderWatcher::RefusedFile &file : refused)
              if (!watch->refused.contains(file))
                qCCritical(logCapture).noquote()
                    << QStringLiteral("Can't import %1: %2").arg(file.shownPath, refusalText(file));
            // Stored before the signal, so a slot that calls refusedFiles() sees the new list.
            watch->refused = refused;
            emit refusedChanged();
          });
  // Started only after the connections are made, so nothing emitted from within start() is lost.
  watch->watcher->start(cutoff);
  watches_.append(watch);
  setWatchedPaths(watchedPaths_ + QStringList{path});
}

QList<FolderWatcher::RefusedFile> FolderWatching::refusedFiles() const {
  QList<FolderWatcher::RefusedFile> files;
  for (const auto &watch : watches_)
    files += watch->refused;
  return files;
}

// The stored marker if there is one. Otherwise the present moment becomes the marker and is stored
// at once, so that a later start goes on from it and not from its own "now".
QDateTime FolderWatching::screenshotDirectoryCutoff() {
  const QDateTime stored = ImportQueue::storedScreenshotMarker();
  if (stored.isValid())
    return stored;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  ImportQueue::storeScreenshotMarker(now);
  return now;
}

// Unlike the timer's round, this neither emits rescanned() nor puts off the next timed rescan.
void FolderWatching::rescanAll() {
  for (const auto &watch : std::as_const(watches_))
    if (watch->watcher && !watch->cancelled)
      watch->watcher->rescan();
}

// previousScreenshotFolder_ and missingFolders_ are kept on purpose of a restart: the next start()
// reads the first and compares with the second.
void FolderWatching::stop() {
  // Asked before watches_ is cleared, since the refused files live in the watches.
  const bool hadRefused = !refusedFiles().isEmpty();
  for (const auto &watch : std::as_const(watches_)) {
    // Set before the watcher stops, so whatever it still emits until its deferred deletion is
    // ignored.
    watch->cancelled = true;
    if (watch->watcher) {
      watch->watcher->stop();
      watch->watcher.release()->deleteLater(); // may be inside one of its own signals
    }
  }
  // Cleared before the signal, so that refusedFiles() is already empty for the slots.
  watches_.clear();
  if (hadRefused) // told again by the watchers of the next start
    emit refusedChanged();
  rescanTimer_.stop();
  setWatching(false);
  setWatchedPaths({});
  setScreenshotDirectoryPath(std::nullopt);
}

// Moving from A to B makes A the previous folder with the marker used so far as its cut-off, and
// sets the marker to now for B. Returns false, with nothing changed, while the published folder is
// still the current one.
bool FolderWatching::followScreenshotFolderChange() {
  const QString current = clean(location_->current());
  if (screenshotDirectoryPath_ && clean(*screenshotDirectoryPath_) == current)
    return false;
  qCInfo(logCapture).noquote()
      << QStringLiteral("Screenshot location changed → %1; restarting watch").arg(current);
  if (screenshotDirectoryPath_ && clean(*screenshotDirectoryPath_) != current) {
    previousScreenshotFolder_ = *screenshotDirectoryPath_;
    // Read before the marker is overwritten below; afterwards the moment from which the old folder
    // was still to be read would be lost.
    previousScreenshotCutoff_ = ImportQueue::storedScreenshotMarker();
    if (!previousScreenshotCutoff_.isValid())
      previousScreenshotCutoff_ = QDateTime::currentDateTimeUtc();
    // previousScreenshotFolder_ lasts only as long as this object and holds one folder; the
    // settings keep each folder left, across sessions.
    rememberFormerScreenshotFolder(*previousScreenshotFolder_, previousScreenshotCutoff_);
  } else if (previousScreenshotFolder_ && clean(*previousScreenshotFolder_) == current) {
    // Reached only when no screenshot folder is published, as after stop().
    previousScreenshotFolder_.reset(); // back where it was
  }
  ImportQueue::storeScreenshotMarker(QDateTime::currentDateTimeUtc());
  return true;
}

void FolderWatching::rememberFormerScreenshotFolder(const QString &folder,
                                                    const QDateTime &cutoff) {
  QSettings defaults;
  QVariantMap former = defaults.value(PreferenceKeys::formerScreenshotFolders).toMap();
  // The cleaned path is the key, and screenshotFolderCutoff() must look it up in the same form.
  const QString key = clean(folder);
  // The earliest cut-off: what arrived since the folder was first left is still there.
  if (const QDateTime known = former.value(key).toDateTime(); !known.isValid() || cutoff < known)
    former.insert(key, cutoff);
  defaults.setValue(PreferenceKeys::formerScreenshotFolders, former);
}

// A running watch's marker comes first, then the cut-off kept when the folder was left. None means
// the folder is not known as a screenshot folder by either.
std::optional<QDateTime> FolderWatching::screenshotFolderCutoff(const QString &folder) const {
  const QString cleanFolder = clean(folder);
  // Watched as a screenshot folder now: from its marker, so nothing found there is passed over.
  const bool isToolFolder =
      std::any_of(watches_.cbegin(), watches_.cend(), [&](const std::shared_ptr<Watch> &watch) {
        return !watch->source.folderID && watch->watcher &&
               clean(watch->watcher->directory()) == cleanFolder;
      });
  // Without a valid marker the search goes on to the former folders.
  if (isToolFolder) {
    const QDateTime marker = ImportQueue::storedScreenshotMarker();
    if (marker.isValid())
      return marker;
  }
  const QDateTime former = QSettings()
                               .value(PreferenceKeys::formerScreenshotFolders)
                               .toMap()
                               .value(cleanFolder)
                               .toDateTime();
  if (former.isValid())
    return former;
  return std::nullopt;
}

// The watches own these pointers, and stop() schedules the watchers for deletion: use them at once
// and don't keep them.
QList<const FolderWatcher *> FolderWatching::watchers() const {
  QList<const FolderWatcher *> result;
  for (const auto &watch : watches_)
    result.append(watch->watcher.get());
  return result;
}

// Like the two setters below, it stays silent when nothing changes and stores the value before the
// signal, so slots read the new one.
void FolderWatching::setWatchedPaths(const QStringList &paths) {
  if (paths == watchedPaths_)
    return;
  watchedPaths_ = paths;
  emit watchedPathsChanged();
}

void FolderWatching::setWatching(bool watching) {
  if (watching == isWatching_)
    return;
  isWatching_ = watching;
  emit isWatchingChanged();
}

// No path and an empty path are different values here, so going from one to the other is
// signalled.
void FolderWatching::setScreenshotDirectoryPath(const std::optional<QString> &path) {
  if (path == screenshotDirectoryPath_)
    return;
  screenshotDirectoryPath_ = path;
  emit screenshotDirectoryPathChanged();
}

} // namespace quorvane
