/*
 * Runs the hover preview as a small state machine on two single-shot timers, one for showing and
 * one for hiding. A request passes from schedule through showPending to present; a movie goes
 * straight there, while an image comes from the cache or from a read on a pool thread. Because
 * such a read can finish late, it carries the generation number it was started under and is shown
 * only if that number is still current. hideNow is the common way out: it stops both timers, moves
 * the generation on and clears what is on show.
 */
#include "QuorvaneApp/shared/HoverPreviewController.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "LibraryKit/ImageSource.h"
#include "Platform/DisplaySession.h"
#include "Platform/X11Windows.h"
#include "QuorvaneCore/Uuid.h"

#include <QCursor>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QJSEngine>
#include <QScreen>
#include <QtConcurrent>

namespace quorvane {

namespace {

PreviewFrame::Placement framePlacement(HoverPreviewController::Placement placement) {
  switch (placement) {
  case HoverPreviewController::BesideLeft:
    return PreviewFrame::Placement::besideLeft;
  case HoverPreviewController::BesideRight:
    return PreviewFrame::Placement::besideRight;
  case HoverPreviewController::Centered:
    break;
  }
  return PreviewFrame::Placement::centered;
}

QScreen *screenOf(QWindow *window) {
  if (window && window->screen())
    return window->screen();
  return QGuiApplication::primaryScreen();
}

} // namespace

HoverPreviewController::HoverPreviewController(QObject *parent) : QObject(parent) {
  showTimer_.setSingleShot(true);
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &HoverPreviewController::hideNow);
  // The default pointer lookup maps the global cursor position into the window; setPointerFunction
  // replaces it.
  pointer_ = [](QWindow *window) -> std::optional<QPointF> {
    return QPointF(window->mapFromGlobal(QCursor::pos()));
  };
  reader_ = [](const QString &path, int maxPixelSize) {
    return ImageSource::decodeScaled(path, maxPixelSize, true);
  };
  // Without a compositing manager a translucent window is drawn opaque: a black screen.
  translucent_ = QGuiApplication::platformName() == QStringLiteral("xcb") &&
                 X11Windows::hasCompositingManager();
  placedByDesktop_ = !DisplaySession::windowsPlaceable();
}

HoverPreviewController::~HoverPreviewController() = default;

HoverPreviewController *HoverPreviewController::of(AppModel *model) {
  if (!model)
    return nullptr;
  // The model's direct children serve as the registry, so a second call with the same model finds
  // the first call's preview.
  if (auto *found =
          model->findChild<HoverPreviewController *>(QString(), Qt::FindDirectChildrenOnly))
    return found;
  auto *preview = new HoverPreviewController(model);
  connect(model, &AppModel::layoutApplying, preview, &HoverPreviewController::hideNow);
  return preview;
}

HoverPreviewController *HoverPreviewController::create(QQmlEngine *, QJSEngine *engine) {
  HoverPreviewController *preview = of(AppObjects::current().model);
  if (preview) {
    Q_ASSERT(engine->thread() == preview->thread());
    // The model is the parent and deletes the preview; without this mark the QML engine could take
    // ownership and delete it too.
    QJSEngine::setObjectOwnership(preview, QJSEngine::CppOwnership);
  }
  return preview;
}

// Answers true whenever the position cannot be judged: no source frame, no window, no pointer
// function or no pointer position. Only a known pointer position outside the card stops a preview.
bool HoverPreviewController::pointerOnCard(const Request &request) const {
  if (request.sourceFrame.isEmpty() || !request.window)
    return true;
  const std::optional<QPointF> pointer = pointer_ ? pointer_(request.window) : std::nullopt;
  return !pointer || PreviewFrame::pointerOnCard(*pointer, request.sourceFrame);
}

void HoverPreviewController::schedule(const Request &request) {
  if (blocked() || !pointerOnCard(request))
    return;
  hoveredPath_ = request.path;
  // Taking a new number here makes a read still running for an earlier card stale: its image is
  // cached when it arrives but not shown.
  const quint64 token = ++generation_;
  // Moving from one card to the next cancels the hide the first one asked for, so its preview can
  // stay until the new one replaces it.
  hideTimer_.stop();
  showTimer_.stop();
  // Each schedule connects a lambda holding its own token. Without this disconnect the earlier
  // lambdas would pile up and all run on every timeout.
  showTimer_.disconnect(this);
  pending_ = request;
  connect(&showTimer_, &QTimer::timeout, this, [this, token] { showPending(token); });
  showTimer_.start(timing_.showDelay);
}

void HoverPreviewController::showPending(quint64 token) {
  if (token != generation_)
    return;
  const Request request = pending_;
  // Checked again because the show delay has passed since schedule: a block may have begun or the
  // pointer may have left the card.
  if (blocked() || !pointerOnCard(request)) {
    hoveredPath_.reset();
    return;
  }
  // The presence of a size marks the request as a movie. It needs no decoding here, since present
  // gets the size and the file's URL; a zero width or height shows nothing.
  if (request.videoSize) {
    if (request.videoSize->width() > 0 && request.videoSize->height() > 0 && request.window)
      present(*request.videoSize, request, QImage(), QUrl::fromLocalFile(request.path));
    return;
  }
  // The window is a weak pointer and may be destroyed while the file is read. present dereferences
  // it without a test, so it is tested before the call, here as in the movie branch.
  auto presentImage = [this, request](const QImage &image) {
    if (!request.window || image.isNull())
      return;
    present(image.size(), request, image, QUrl());
  };
  if (const QImage *cached = cache_.object(request.path)) {
    presentImage(*cached);
    return;
  }
  // Decoded no larger than the screen it can appear on, under the allocation limit.
  QScreen *screen = screenOf(request.window);
  // The longer screen side in device pixels: a 1920 by 1080 screen at a ratio of 2 gives 3840.
  // With no screen the limit is 4096.
  const int maxPixelSize =
      screen ? int(std::max(screen->geometry().width(), screen->geometry().height()) *
                   screen->devicePixelRatio())
             : 4096;
  ++reads_;
  auto *watcher = new QFutureWatcher<std::optional<QImage>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this,
          [this, watcher, token, request, presentImage] {
            watcher->deleteLater();
            const QFuture<std::optional<QImage>> future = watcher->future();
            // A run that ended without a result has nothing to hand out, so it is treated like an
            // unreadable file.
            const std::optional<QImage> image =
                future.resultCount() > 0 ? future.result() : std::optional<QImage>();
            if (!image || image->isNull())
              return; // unreadable: nothing shown, nothing kept
            // The cache takes ownership of the copy. Each entry has the default cost of 1, so
            // imageCacheLimit counts images, not bytes. The image is kept even when its token is
            // stale, so returning to that card needs no new read.
            cache_.insert(request.path, new QImage(*image));
            // Once a read began only a newer schedule or hideNow stops it, not a scheduled hide.
            if (token == generation_)
              presentImage(*image);
          });
  // The reader and the path are copied into the task so that the pool thread does not touch this
  // object, which belongs to the main thread.
  const Reader reader = reader_;
  const QString path = request.path;
  watcher->setFuture(QtConcurrent::run([reader, path, maxPixelSize] {
    return reader ? reader(path, maxPixelSize) : std::optional<QImage>();
  }));
}

// Puts content on show, or replaces what is shown. Both early returns come before any member is
// changed, so a preview already on screen stays as it was. The caller must have checked that
// request.window is alive.
void HoverPreviewController::present(const QSizeF &contentSize, const Request &request,
                                     const QImage &image, const QUrl &video) {
  QScreen *screen = screenOf(request.window);
  if (!screen || blocked())
    return;
  const QRectF frame =
      PreviewFrame::compute(contentSize, screen->availableGeometry(),
                            request.window->frameGeometry(), framePlacement(request.placement));
  if (frame.isEmpty())
    return;
  // The scrim: re-framed every time, faded in only when it was not on screen yet.
  if (translucent_) {
    scrimFrame_ = screen->geometry();
    if (!scrimShown_) {
      scrimShown_ = true;
      ++scrimFades_;
      emit scrimFadeIn();
    }
    emit scrimChanged();
  }
  image_ = image;
  videoSource_ = video;
  title_ = request.title;
  // Rounds outward to whole pixels: edges at 10.4 and 110.6 become 10 and 111, so no part of the
  // computed frame is cut off.
  frame_ = frame.toAlignedRect();
  shownItemId_ = request.itemId;
  // A pop-up keeps the window it was shown for: a preview for another window waits for a hide.
  if (!shown_ || !anchor_)
    anchor_ = request.window;
  shown_ = true;
  ++presentations_;
  emit presentationChanged();
}

// Ignores an exit from a card that is no longer the hovered one. If the pointer goes from A to B
// and A's exit arrives after B was scheduled, hoveredPath_ is B and B's preview goes ahead.
void HoverPreviewController::scheduleHide(const QString &path) {
  if (!hoveredPath_ || *hoveredPath_ != path)
    return;
  hoveredPath_.reset();
  showTimer_.stop();
  hideTimer_.start(timing_.hideDelay);
}

// Safe to call repeatedly: with nothing on show it still cancels the pending show and any read in
// progress, but emits nothing.
void HoverPreviewController::hideNow() {
  showTimer_.stop();
  hideTimer_.stop();
  hoveredPath_.reset();
  pending_.itemId.clear();
  shownItemId_.clear();
  ++generation_;
  // Noted before the flags are cleared below, as is whether a movie was playing; afterwards
  // neither could be told.
  const bool wasShown = shown_ || scrimShown_;
  shown_ = false;
  image_ = QImage();
  const bool movie = !videoSource_.isEmpty();
  videoSource_.clear(); // the movie stops with its source
  scrimShown_ = false;
  scrimDrawn_ = false;
  if (wasShown) {
    emit presentationChanged();
    emit scrimChanged();
  }
  // Called last, when the bindings have already been told that the source is empty.
  if (movie && onMovieStopped)
    onMovieStopped();
}

void HoverPreviewController::setScrimDrawn(bool drawn) {
  // A report that arrives after the scrim was hidden counts as not drawn. Otherwise the next
  // preview would be mapped before its own scrim had drawn a frame.
  drawn = drawn && scrimShown_;
  if (drawn == scrimDrawn_)
    return;
  const bool mapped = previewMapped();
  scrimDrawn_ = drawn;
  // presentationChanged is needed only when the report changes previewMapped; with no preview
  // shown it does not.
  if (previewMapped() != mapped)
    emit presentationChanged();
}

void HoverPreviewController::releaseItem(const QString &id) {
  if (id.isEmpty())
    return;
  const auto same = [&id](const QString &other) {
    return id.compare(other, Qt::CaseInsensitive) == 0;
  };
  // hoveredPath_ stays set after the show timer fires, so this also matches an item whose file is
  // still being read.
  const bool pending = hoveredPath_ && same(pending_.itemId);
  if (pending || (shown_ && same(shownItemId_)))
    hideNow();
}

void HoverPreviewController::hideIfBlocked() {
  if (blocked())
    hideNow();
}

// Returns an empty path for a malformed id, an unknown item, missing services or a failed query,
// so callers have one case to test. The title and video size are written only once the item is
// found.
QString HoverPreviewController::itemPath(const QString &id, std::optional<QString> *title,
                                         std::optional<QSizeF> *videoSize) const {
  AppServices *services = AppObjects::current().services;
  const std::optional<QUuid> uuid = parseUuid(id.toUpper());
  if (!services || !uuid)
    return {};
  try {
    const QList<ScreenshotItem> found = services->items({*uuid});
    if (found.isEmpty())
      return {};
    *title = found.first().title;
    *videoSize = ItemActions::hoverVideoSize(found.first());
    return services->itemActions().managedPath(found.first().managedRelPath).value_or(QString());
  } catch (const std::exception &) {
    return {};
  }
}

void HoverPreviewController::scheduleItem(const QString &id, QWindow *window, int placement,
                                          const QRectF &sourceFrame) {
  Request request;
  request.path = itemPath(id, &request.title, &request.videoSize);
  if (request.path.isEmpty())
    return;
  request.itemId = id;
  request.window = window;
  // QML passes the placement as a plain int; any value other than the two beside ones becomes
  // Centered.
  request.placement = placement == BesideLeft    ? BesideLeft
                      : placement == BesideRight ? BesideRight
                                                 : Centered;
  request.sourceFrame = sourceFrame;
  schedule(request);
}

// Resolves the path again because scheduleHide compares paths, not ids. An item that can no longer
// be resolved starts no hide; releaseItem handles cards whose item is gone.
void HoverPreviewController::scheduleHideItem(const QString &id) {
  std::optional<QString> title;
  std::optional<QSizeF> videoSize;
  const QString path = itemPath(id, &title, &videoSize);
  if (!path.isEmpty())
    scheduleHide(path);
}

} // namespace quorvane
