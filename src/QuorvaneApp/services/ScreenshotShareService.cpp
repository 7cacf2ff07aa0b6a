/*
 * Shares library items by handing copies of them to the clipboard, a mail program, another
 * application, the file manager or a chosen folder. presentPicker() checks the candidates and
 * keeps them as the current picker; choose() takes that picker away and passes its candidates to
 * perform(). There the files are staged on a worker thread, paths inside the library are dropped,
 * and deliver() hands over the rest. Items lost on the way are counted: some missing gives a
 * message and the share goes on, while none left ends it with false.
 */
#include "QuorvaneApp/services/ScreenshotShareService.h"

#include "LibraryKit/FileOperations.h"
#include "QuorvaneCore/HandOver.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneCore/ModelValues.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent>

namespace quorvane {

namespace {

// The limit in megabytes for decoding a picture. At four bytes a pixel, 8000 by 8000 takes about
// 244 MB and fits, while 9000 by 9000 takes about 309 MB and is refused. The copy then goes ahead
// with the files alone.
constexpr int kClipboardImageAllocationMb = 256;

// Judges by the extension alone, so a name without one is refused and a file that isn't a picture
// can pass. In that case the reader returns a null image and no picture is added to the copy.
bool isImageFile(const QString &name) {
  const QString ext = QFileInfo(name).suffix();
  return !ext.isEmpty() && !MediaTypes::isVideo(ext) &&
         ext.compare(QStringLiteral("webm"), Qt::CaseInsensitive) != 0;
}

// Copies into `folder` without replacing anything: "name (2).ext", "name (3).ext", …
bool copyWithoutReplacing(const QString &source, const QString &folder) {
  const QFileInfo info(source);
  // Only the last extension is split off: "a.b.png" gives "a.b" and ".png", so its second copy is
  // named "a.b (2).png".
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // The first round tries the file's own name and the numbers start at 2. After 9999 names that
  // are all taken, it gives up and returns false.
  for (int n = 1; n < 10000; ++n) {
    const QString name =
        n == 1 ? info.fileName() : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    try {
      FileOperations::copyToNewFile(source, QDir(folder).filePath(name), false);
      return true;
    } catch (const std::exception &) {
      // The exception doesn't say why the copy failed, so the target is looked up: if it exists,
      // the name counts as taken and the next number is tried.
      if (!FileOperations::itemExists(QDir(folder).filePath(name)))
        return false; // failed for another reason than a clash
    }
  }
  return false;
}

} // namespace

// The root is cleaned once because later checks append a slash to it and compare prefixes. A root
// left as "/lib/" would become "/lib//" and match nothing. Without a desktop passed in, the
// system's own is used.
ScreenshotShareService::ScreenshotShareService(QString libraryRoot,
                                               std::unique_ptr<DesktopShare> desktop,
                                               QString stagingDir, QObject *parent)
    : QObject(parent), libraryRoot_(QDir::cleanPath(std::move(libraryRoot))),
      desktop_(desktop ? std::move(desktop) : std::make_unique<SystemDesktopShare>()),
      resolver_(std::move(stagingDir)) {
  // Copies staged by an earlier run are of no use to anyone.
  resolver_.purgeStale(std::chrono::seconds(0));
}

ScreenshotShareService::~ScreenshotShareService() = default;

QRectF ScreenshotShareService::anchorRect(const QSizeF &content, const QRectF &rect) {
  // A rectangle without width and height counts as no anchor, wherever it lies. For content 800
  // wide the result is then a 2 by 2 rectangle at (399, 38), centred on (400, 40).
  if (rect.isNull() || (rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0))
    // Near the top, so a picker that opens below it stays inside the window.
    return QRectF(content.width() / 2 - 1, 40 - 2, 2, 2);
  // Sizes of 1 or less, negative ones included, become 1, so the anchor always has an area.
  return QRectF(rect.x(), rect.y(), rect.width() <= 1 ? 1 : rect.width(),
                rect.height() <= 1 ? 1 : rect.height());
}

QList<ScreenshotShareService::TargetInfo>
ScreenshotShareService::targetsFor(const QList<ShareResolver::Candidate> &candidates) {
  QList<TargetInfo> targets{{Target::copy, tr("Copy"), QStringLiteral("doc.on.doc")},
                            {Target::email, tr("Email\u2026"), QStringLiteral("envelope")}};
  // Opening works on one file only, and deliver() refuses this target for any other number.
  if (candidates.size() == 1)
    targets.append(
        {Target::openWith, tr("Open With\u2026"), QStringLiteral("arrow.up.forward.app")});
  targets.append({Target::showInFileManager, tr("Show in File Manager"), QStringLiteral("folder")});
  targets.append(
      {Target::saveCopies, tr("Save Copies To\u2026"), QStringLiteral("square.and.arrow.down")});
  return targets;
}

QString ScreenshotShareService::targetTitle(Target target) {
  // One empty candidate is enough to get the full list. With none or several, Open With would be
  // left out and its title would come back empty.
  const ShareResolver::Candidate one;
  for (const auto &info : targetsFor({one})) {
    if (info.target == target)
      return info.title;
  }
  return {};
}

bool ScreenshotShareService::insideLibrary(const QUrl &url) const {
  const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
  // The added slash keeps neighbours out: with the root "/lib", "/lib/a.png" is inside but
  // "/lib2/a.png" is not.
  return path == libraryRoot_ || path.startsWith(libraryRoot_ + u'/');
}

ShareResolver::Candidate ScreenshotShareService::checked(ShareResolver::Candidate c) const {
  // The user's original stands for the item only while it still has the item's size.
  if (c.originalPath) {
    const QFileInfo original(*c.originalPath);
    const QFileInfo managed(c.managedURL.toLocalFile());
    // If either file is gone there is nothing to compare, so the original is dropped then too. An
    // original of 500 bytes beside a managed file of 480 is also dropped, and the managed file
    // stands for the item.
    if (!original.exists() || !managed.exists() || original.size() != managed.size())
      c.originalPath.reset();
  }
  return c;
}

bool ScreenshotShareService::available(const ShareResolver::Candidate &c) const {
  // One readable file is enough. Callers pass the result of checked(), so an original that no
  // longer matches has already been ruled out.
  return (c.originalPath && ShareResolver::isReadableFile(*c.originalPath)) ||
         ShareResolver::isReadableFile(c.managedURL.toLocalFile());
}

void ScreenshotShareService::report(const QString &message) {
  qCWarning(logShare, "Share error: %s", qUtf8Printable(message));
  if (onMessage)
    onMessage(message);
}

// True tells the caller to stop, with the message already given. The text follows the number asked
// for, not the number found; a request for zero items gets the singular one.
bool ScreenshotShareService::reportIfEmpty(int availableCount, int total) {
  if (availableCount > 0)
    return false;
  report(total <= 1 ? kNotFoundOne() : kNotFoundMany());
  return true;
}

ScreenshotShareService::MenuServices
ScreenshotShareService::menuServices(const QList<ShareResolver::Candidate> &candidates) const {
  MenuServices result;
  for (const auto &c : candidates) {
    const auto checkedCandidate = checked(c);
    if (available(checkedCandidate))
      result.candidates.append(checkedCandidate);
    else
      ++result.missing;
  }
  // With nothing available the list of services stays empty, and `missing` then equals the number
  // of candidates.
  if (!result.candidates.isEmpty())
    result.services = targetsFor(result.candidates);
  return result;
}

bool ScreenshotShareService::presentPicker(const QList<ShareResolver::Candidate> &candidates,
                                           QWindow *window, const QRectF &globalRect,
                                           Qt::Edge preferredEdge) {
  const MenuServices menu = menuServices(candidates);
  qCInfo(logShare, "Share resolve: requested=%lld valid=%lld missing=%d",
         static_cast<long long>(candidates.size()), static_cast<long long>(menu.candidates.size()),
         menu.missing);
  // Checked before the window, so a request with no usable item reports the missing files even
  // when there is no window either.
  if (reportIfEmpty(static_cast<int>(menu.candidates.size()), static_cast<int>(candidates.size())))
    return false;
  if (!window) {
    report(kNoServices());
    return false;
  }
  if (menu.missing > 0 && onMessage)
    onMessage(kPartlyMissing());
  Picker picker;
  picker.targets = menu.services;
  picker.candidates = menu.candidates;
  picker.missing = menu.missing;
  picker.anchor = anchorRect(window->size(), globalRect);
  picker.edge = preferredEdge;
  // Replaces a picker that is still open. The state is set before the signal, so a slot that reads
  // it finds the new picker.
  currentPicker_ = picker;
  qCInfo(logShare, "Share picker presented (relative to anchor)");
  emit pickerChanged();
  return true;
}

QFuture<bool> ScreenshotShareService::choose(std::optional<Target> target,
                                             const QString &destinationFolder) {
  if (!currentPicker_) {
    return QtFuture::makeReadyFuture(false);
  }
  // The picker is copied and cleared before anything else happens, so a second choose() for the
  // same picker finds none and returns false.
  const Picker picker = *currentPicker_;
  currentPicker_.reset();
  emit pickerChanged();
  if (!target) {
    qCInfo(logShare, "Share cancelled");
    return QtFuture::makeReadyFuture(false);
  }
  // The partial message was shown when the picker opened.
  return perform(*target, picker.candidates, 0, destinationFolder);
}

QFuture<bool> ScreenshotShareService::perform(Target target,
                                              const QList<ShareResolver::Candidate> &candidates,
                                              int partialMissing,
                                              const QString &destinationFolder) {
  // A count above zero means the caller already knows of missing items. The message is shown now
  // and not repeated after staging.
  if (partialMissing > 0 && onMessage)
    onMessage(kPartlyMissing());
  QList<ShareResolver::Candidate> prepared;
  // Checked again because the files may have changed while the picker was open.
  for (const auto &c : candidates)
    prepared.append(checked(c));
  // The worker gets copies of the resolver, the candidates and the root, so it doesn't read this
  // object's members from another thread.
  const ShareResolver resolver = resolver_;
  // Picture data is added only when a single image is copied. The item's filename decides, and the
  // managed file's path stands in when that is empty.
  const bool wantImage =
      target == Target::copy && prepared.size() == 1 &&
      isImageFile(prepared.first().filename.isEmpty() ? prepared.first().managedURL.toLocalFile()
                                                      : prepared.first().filename);
  const QString root = libraryRoot_;
  auto staging = QtConcurrent::run([resolver, prepared, wantImage, root]() {
    const ShareResolver::Bundle bundle = resolver.resolve(prepared);
    Staged staged;
    staged.missing = bundle.missing;
    for (const QUrl &url : bundle.urls) {
      const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
      if (path == root || path.startsWith(root + u'/'))
        ++staged.missing; // staging failed: the managed file stays ours
      else
        staged.urls.append(url);
    }
    if (wantImage && staged.urls.size() == 1) {
      // Decoding happens here, on the worker, because a large picture would hold up the window.
      QImageReader reader(staged.urls.first().toLocalFile());
      // Applies the orientation stored in the picture's metadata, so a rotated photo is pasted
      // upright.
      reader.setAutoTransform(true);
      reader.setAllocationLimit(kClipboardImageAllocationMb);
      QImage image = reader.read();
      if (!image.isNull())
        staged.image = std::move(image);
    }
    return staged;
  });
  const int total = static_cast<int>(prepared.size());
  // The continuation returns a future of its own, because delivery may run on another thread.
  // unwrap() at the end flattens the two, so the caller's future finishes only after delivery.
  return handedOver(this, staging)
      .then([this, target, destinationFolder, total,
             partialMissing](const Staged &staged) -> QFuture<bool> {
        qCInfo(logShare, "Share resolve: requested=%d valid=%lld missing=%d", total,
               static_cast<long long>(staged.urls.size()), staged.missing);
        // Staging can lose items that passed the earlier check, so the count is tested again
        // before anything is handed over.
        if (reportIfEmpty(static_cast<int>(staged.urls.size()), total))
          return QtFuture::makeReadyFuture(false);
        if (staged.missing > 0 && partialMissing == 0 && onMessage)
          onMessage(kPartlyMissing());
        const QString title = targetTitle(target);
        qCInfo(logShare, "Share via %s — %lld file(s)", qUtf8Printable(title),
               static_cast<long long>(staged.urls.size()));
        // The clipboard belongs to the main thread; every other target may wait seconds
        // for a portal, a file manager or a command, so the window must not wait with it.
        QFuture<bool> delivered =
            target == Target::copy
                ? QtFuture::makeReadyFuture(deliver(target, staged, destinationFolder))
                : QtConcurrent::run(&desktopCalls_, [this, target, staged, destinationFolder] {
                    // Runs on the service's own pool and reaches desktop_ through `this`, so the
                    // service has to stay alive until the call returns.
                    return deliver(target, staged, destinationFolder);
                  });
        return handedOver(this, delivered).then([this, title](bool done) {
          if (!done) {
            qCWarning(logShare, "Share failed: %s", qUtf8Printable(title));
            report(kFailed());
            return false;
          }
          qCInfo(logShare, "Share completed: %s", qUtf8Printable(title));
          return true;
        });
      })
      .unwrap();
}

// Only returns success or failure and leaves messages to perform(), since it runs on a pool thread
// for all targets but copy.
bool ScreenshotShareService::deliver(Target target, const Staged &staged,
                                     const QString &destinationFolder) const {
  switch (target) {
  case Target::copy:
    return desktop_->copyToClipboard(staged.urls, staged.image);
  case Target::email:
    return desktop_->composeEmail(staged.urls);
  case Target::openWith:
    return staged.urls.size() == 1 && desktop_->openWith(staged.urls.first());
  case Target::showInFileManager:
    return desktop_->showInFileManager(staged.urls);
  case Target::saveCopies: {
    // A folder that is empty, gone or not a directory fails here, before any file is copied.
    if (destinationFolder.isEmpty() || !QFileInfo(destinationFolder).isDir())
      return false;
    bool all = true;
    // The copy stands before `&& all`, so it runs even after an earlier failure. With results
    // true, false, true all three files are tried, the two copies stay and the answer is false.
    for (const QUrl &url : staged.urls)
      all = copyWithoutReplacing(url.toLocalFile(), destinationFolder) && all;
    return all;
  }
  }
  return false;
}

} // namespace quorvane
