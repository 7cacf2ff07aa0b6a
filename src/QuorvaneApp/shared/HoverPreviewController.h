#pragma once

#include "QuorvaneApp/shared/HeapRelease.h"
#include "QuorvaneApp/shared/PreviewFrame.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvane {

class AppModel;

// The one hover preview of item cards and rows: resting on a card shows, after a short delay,
// its full-size file (an image, or a muted looping movie) large above everything, with a dimmed
// screen behind it where a compositing manager can draw one; leaving hides it a little later.
// The windows that draw it bind to this object's presentation. Main thread only.
class HoverPreviewController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool shown READ shown NOTIFY presentationChanged)
  // The preview's window is mapped: once the scrim, where there is one, is on the screen, so
  // that the preview lies above it also where the compositor stacks override-redirect windows
  // in the order they appear (sway's XWayland) rather than the order they are raised.
  Q_PROPERTY(bool previewMapped READ previewMapped NOTIFY presentationChanged)
  Q_PROPERTY(QVariant image READ imageValue NOTIFY presentationChanged)
  Q_PROPERTY(QUrl videoSource READ videoSource NOTIFY presentationChanged)
  Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY presentationChanged)
  Q_PROPERTY(QString title READ title NOTIFY presentationChanged)
  Q_PROPERTY(QRect frame READ frame NOTIFY presentationChanged)
  Q_PROPERTY(bool scrimShown READ scrimShown NOTIFY scrimChanged)
  Q_PROPERTY(QRect scrimFrame READ scrimFrame NOTIFY scrimChanged)
  Q_PROPERTY(bool translucent READ translucent CONSTANT)
  // A native Wayland client cannot place a window of its own: the preview is then a pop-up of
  // the window holding the card, which the compositor places relative to it.
  Q_PROPERTY(bool placedByDesktop READ placedByDesktop CONSTANT)
  Q_PROPERTY(QWindow *anchorWindow READ anchorWindow NOTIFY presentationChanged)

public:
  enum Placement { Centered, BesideLeft, BesideRight };
  Q_ENUM(Placement)

  static constexpr int imageCacheLimit = 24;
  struct Timing {
    std::chrono::milliseconds showDelay{130};
    std::chrono::milliseconds hideDelay{200};
  };
  static constexpr std::chrono::milliseconds scrimFade{160};
  // The pointer in the window's coordinates; none when it cannot be told.
  using PointerFunction = std::function<std::optional<QPointF>(QWindow *)>;
  // Decodes an image scaled to fit maxPixelSize (off the main thread); none when unreadable.
  using Reader = std::function<std::optional<QImage>(const QString &path, int maxPixelSize)>;

  // Whether a preview may show now: none over a modal window, the tour or a recording.
  using BlockedFunction = std::function<bool()>;

  struct Request {
    QString path;                 // the item's full-size file
    QString itemId;               // the item whose card asked; empty when not from a card
    std::optional<QString> title; // shown on the preview
    QPointer<QWindow> window;     // the window holding the card
    Placement placement = Centered;
    QRectF sourceFrame;              // the card in the window's coordinates; empty: none
    std::optional<QSizeF> videoSize; // a movie's pixel size; none for an image
  };

  // No default constructor: QML would make its own singleton instead of calling create().
  explicit HoverPreviewController(QObject *parent);
  ~HoverPreviewController() override;

  // The one preview of the windows that show this UI state, made on first use and kept with
  // the model; it hides whenever a layout is applied. None without a model.
  static HoverPreviewController *of(AppModel *model);
  // For QML: the preview of the application's model, owned by that model.
  static HoverPreviewController *create(QQmlEngine *, QJSEngine *engine);

  void setTiming(Timing timing) { timing_ = timing; }
  void setPointerFunction(PointerFunction pointer) { pointer_ = std::move(pointer); }
  void setReader(Reader reader) { reader_ = std::move(reader); }
  // Whether a dimming scrim can be drawn (a compositing manager runs); tests set it.
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  void setBlockedFunction(BlockedFunction blocked) { blocked_ = std::move(blocked); }
  // Called when a shown movie stops: what its player used is handed back to the system.
  std::function<void()> onMovieStopped = [] { HeapRelease::soon(); };

  void schedule(const Request &request);
  // From a card: resolves the item's file, title and movie size through the services.
  Q_INVOKABLE void scheduleItem(const QString &id, QWindow *window, int placement,
                                const QRectF &sourceFrame);
  // The pointer left the card of this file: hide after the hide delay when it is the hovered one.
  void scheduleHide(const QString &path);
  Q_INVOKABLE void scheduleHideItem(const QString &id);
  // Removes the preview and the scrim at once and drops every pending show.
  Q_INVOKABLE void hideNow();
  // The card of this item is gone or now shows another item: its preview, shown or pending,
  // goes at once (no pointer exit will come from that card any more).
  Q_INVOKABLE void releaseItem(const QString &id);
  // Hides at once when a preview may not show now (a modal window opened, a recording began).
  void hideIfBlocked();
  bool blocked() const { return blocked_ && blocked_(); }

  bool shown() const { return shown_; }
  bool previewMapped() const { return shown_ && (!scrimShown_ || scrimDrawn_); }
  // The scrim's window has drawn a frame since it was last shown (the window shell tells).
  void setScrimDrawn(bool drawn);
  QImage image() const { return image_; }
  QVariant imageValue() const { return image_.isNull() ? QVariant() : QVariant(image_); }
  QUrl videoSource() const { return videoSource_; }
  bool hasVideo() const { return videoSource_.isValid(); }
  QString title() const { return title_.value_or(QString()); }
  QRect frame() const { return frame_; }
  bool scrimShown() const { return scrimShown_; }
  QRect scrimFrame() const { return scrimFrame_; }
  bool translucent() const { return translucent_; }
  bool placedByDesktop() const { return placedByDesktop_; }
  QWindow *anchorWindow() const { return anchor_; }
  std::optional<QString> hoveredPath() const { return hoveredPath_; }

  // Counters the tests read.
  struct Counts {
    int reads = 0;         // files read
    int scrimFades = 0;    // scrim fade-ins
    int presentations = 0; // previews put on show
  };
  const Counts &counts() const { return counts_; }

signals:
  void presentationChanged();
  void scrimChanged();
  // The scrim was ordered in and fades in over scrimFade.
  void scrimFadeIn();

private:
  bool pointerOnCard(const Request &request) const;
  void showPending(quint64 token);
  void present(const QSizeF &contentSize, const Request &request, const QImage &image,
               const QUrl &video);
  QString itemPath(const QString &id, std::optional<QString> *title,
                   std::optional<QSizeF> *videoSize) const;

  Timing timing_;
  PointerFunction pointer_;
  Reader reader_;
  BlockedFunction blocked_;
  bool translucent_ = false;
  bool placedByDesktop_ = false;
  QPointer<QWindow> anchor_;
  QTimer showTimer_;
  QTimer hideTimer_;
  std::optional<QString> hoveredPath_;
  Request pending_;
  QString shownItemId_;
  quint64 generation_ = 0; // every schedule and hideNow moves it on; older shows are dropped
  QCache<QString, QImage> cache_{imageCacheLimit};

  bool shown_ = false;
  QImage image_;
  QUrl videoSource_;
  std::optional<QString> title_;
  QRect frame_;
  bool scrimShown_ = false;
  bool scrimDrawn_ = false;
  QRect scrimFrame_;
  Counts counts_;
};

} // namespace quorvane
