// Loaded into the real quorvane program with LD_PRELOAD by the benchmarks, so that they measure
// the program people run (its allocator setting, translations, single-instance check and tray)
// and still see inside it. Nothing of the program is changed: once the application object
// exists, the probe waits for the main window ("mainWindow") and then says on standard output:
//   graphics-api NAME / main-window-drawn   at the main window's first frame
//   inbox-drawn                             at the first frame that shows a card
//   start-up-settled                        when the program logs that its start-up work is done
// With QUORVANE_PROBE_STALLS set, it watches the main thread from the first frame on
// (StallMonitor.h; the "stalls" command reports).
// and answers the commands of WindowProbe.h on standard input. The program's log lines go on
// to where they went (standard error), whatever the probe reads of them.

#include "WindowProbe.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using quorvane::bench::WindowProbe;

// The line the program logs once its start-up work (index check, stack detection) is through.
constexpr const char *settledMessage = "Start-up work done";

QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String(settledMessage))) {
    std::printf("start-up-settled\n");
    std::fflush(stdout);
  }
  if (previousHandler)
    previousHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool showsACard(const QQuickItem *item) {
  if (!item->isVisible())
    return false;
  if (item->objectName() == QLatin1String("card") && item->width() > 0 && item->height() > 0)
    return true;
  const QList<QQuickItem *> children = item->childItems();
  return std::any_of(children.cbegin(), children.cend(), showsACard);
}

// The first frame, and the first that holds a card: the scene is looked at while it is
// synchronised (the GUI thread waits then), and the line written at that frame's swap.
void reportFrames(QQuickWindow *window, WindowProbe *probe) {
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [window, probe] {
        if (qEnvironmentVariableIsSet("QUORVANE_PROBE_STALLS"))
          probe->startStalls();
        const QSGRendererInterface *renderer = window->rendererInterface();
        const int api = renderer ? int(renderer->graphicsApi()) : -1;
        const char *name = api == int(QSGRendererInterface::OpenGL)     ? "OpenGL"
                           : api == int(QSGRendererInterface::Software) ? "software"
                                                                        : "other";
        std::printf("graphics-api %s\nmain-window-drawn\n", name);
        std::fflush(stdout);
      },
      Qt::SingleShotConnection);
  auto holdsCard = std::make_shared<std::atomic<bool>>(false);
  auto said = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      window, &QQuickWindow::afterSynchronizing, window,
      [window, holdsCard] {
        if (!*holdsCard && showsACard(window->contentItem()))
          *holdsCard = true;
      },
      Qt::DirectConnection);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [holdsCard, said] {
        if (*holdsCard && !said->exchange(true)) {
          std::printf("inbox-drawn\n");
          std::fflush(stdout);
        }
      },
      Qt::DirectConnection);
}

// Finds the main window as it is shown, then lets go of the application's events.
class MainWindowWatch : public QObject {
protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("mainWindow")) {
      if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
        qApp->removeEventFilter(this);
        reportFrames(window, new WindowProbe(window));
        deleteLater();
      }
    }
    return false;
  }
};

void attach() {
  // The program's own start (a command-line answer) has no window to wait for.
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  previousHandler = qInstallMessageHandler(handleMessage);
  qApp->installEventFilter(new MainWindowWatch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(attach)
