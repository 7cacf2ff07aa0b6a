#include "WindowDriver.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace quorvane::test {

namespace {

// However busy the machine, the X server hands input over well within this.
constexpr int kArrivalTimeoutMs = 10000;

void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

} // namespace

WindowDriver::WindowDriver(QQuickWindow *window) : window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

WindowDriver::~WindowDriver() {
  if (QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowDriver::xdotool(const QStringList &arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool WindowDriver::key(const QString &keys) {
  const int presses = presses_ + int(keys.count(QLatin1Char('+'))) + 1;
  const int releases = releases_;
  if (!xdotool({"key", "--clearmodifiers", keys}))
    return false;
  return spinUntil([&] { return presses_ >= presses || releases_ > releases; }, kArrivalTimeoutMs);
}

bool WindowDriver::pointAt(const QPoint &global) {
  // Nothing to wait for when the pointer is there already or no window of the app is.
  const bool arrives = QCursor::pos() != global && QGuiApplication::topLevelAt(global) != nullptr;
  lastPointer_ = QPoint(-1, -1);
  const QPoint native = global * QGuiApplication::primaryScreen()->devicePixelRatio();
  if (!xdotool({"mousemove", QString::number(native.x()), QString::number(native.y())}))
    return false;
  if (!arrives)
    return true;
  return spinUntil([&] { return (lastPointer_ - global).manhattanLength() <= 2; },
                   kArrivalTimeoutMs);
}

bool WindowDriver::clickAt(const QPoint &global, int button, int times) {
  if (!pointAt(global))
    return false;
  const int releases = buttonReleases_ + times;
  // Well within any double-click interval.
  if (!xdotool(
          {"click", "--repeat", QString::number(times), "--delay", "80", QString::number(button)}))
    return false;
  return spinUntil([&] { return buttonReleases_ >= releases; }, kArrivalTimeoutMs);
}

bool WindowDriver::buttonDown(int button) {
  const int presses = buttonPresses_;
  if (!xdotool({"mousedown", QString::number(button)}))
    return false;
  return spinUntil([&] { return buttonPresses_ > presses; }, kArrivalTimeoutMs);
}

bool WindowDriver::buttonUp(int button) {
  const int releases = buttonReleases_;
  if (!xdotool({"mouseup", QString::number(button)}))
    return false;
  return spinUntil([&] { return buttonReleases_ > releases; }, kArrivalTimeoutMs);
}

bool WindowDriver::eventFilter(QObject *watched, QEvent *event) {
  if (!watched->isWindowType())
    return false;
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
    if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
      ++(event->type() == QEvent::KeyPress ? presses_ : releases_);
    break;
  case QEvent::MouseButtonPress:
    ++buttonPresses_;
    break;
  case QEvent::MouseButtonRelease:
    ++buttonReleases_;
    break;
  case QEvent::MouseMove:
    lastPointer_ = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    break;
  default:
    break;
  }
  return false;
}

QRectF WindowDriver::sceneRect(QQuickItem *item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPoint WindowDriver::centreOf(QQuickItem *item) {
  return item->window()->mapToGlobal(sceneRect(item).center().toPoint());
}

QQuickItem *WindowDriver::findItem(QQuickItem *root,
                                   const std::function<bool(QQuickItem *)> &match) {
  QList<QQuickItem *> all;
  collectItems(root, all);
  for (QQuickItem *item : all)
    if (item->isVisible() && match(item))
      return item;
  return nullptr;
}

QQuickItem *WindowDriver::named(const QString &objectName) const {
  return findItem(window_->contentItem(),
                  [&](QQuickItem *item) { return item->objectName() == objectName; });
}

QObject *WindowDriver::openItemMenu() const {
  QQuickItem *drawn = findItem(window_->contentItem(), [](QQuickItem *item) {
    return item->parent() && item->parent()->objectName() == QLatin1String("itemContextMenu");
  });
  return drawn ? drawn->parent() : nullptr;
}

QQuickItem *WindowDriver::collection() const {
  return findItem(window_->contentItem(), [](QQuickItem *item) {
    return QString::fromLatin1(item->metaObject()->className()).contains(u"StoreCollectionView");
  });
}

QQuickItem *WindowDriver::cellOf(const QString &itemId) const {
  return findItem(window_->contentItem(), [&](QQuickItem *item) {
    const QByteArray type(item->metaObject()->className());
    return (type.contains("StoreCard") || type.contains("StoreListRow")) &&
           item->property("itemId").toString() == itemId;
  });
}

bool WindowDriver::save(const QString &dir, const QString &name) const {
  QDir().mkpath(dir);
  const QString scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? QStringLiteral("-") + qEnvironmentVariable("QT_SCALE_FACTOR") + "x"
                            : QString();
  return window_->grabWindow().save(dir + "/" + name + scale + ".png");
}

} // namespace quorvane::test
