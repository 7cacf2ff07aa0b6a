#include "QuorvaneApp/app/AppTranslations.h"
#include "QuorvaneApp/app/CommandLine.h"
#include "QuorvaneApp/app/LastFrames.h"
#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/app/QuickRenderer.h"
#include "QuorvaneApp/app/QuorvaneApplication.h"
#include "QuorvaneApp/app/SingleInstance.h"
#include "QuorvaneApp/tray/TrayController.h"

#include "Platform/DisplaySession.h"
#include "Platform/TerminationSignals.h"
#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneCore/BuildInfo.h"
#include "QuorvaneCore/Log.h"
#include "QuorvaneUI/AppIcon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Each thread that allocates gets an arena of its own by default, and a burst's import and
// text-reading threads leave theirs fragmented once idle: two arenas keep the idle app within
// reach of a fresh start without slowing a burst.
constexpr int allocatorArenas = 2;
} // namespace

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, allocatorArenas);
#endif
  // Help and version answer before any window, display or library is touched.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  if (quorvane::CommandLine::parse(arguments).action != quorvane::CommandLine::Action::Run) {
    // The answer in the user's language: a core application holds the translation, with no
    // display and nothing written.
    QCoreApplication core(argc, argv);
    // The answer alone on the terminal, without the log's line about which file was found.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvane.translation.info=false"));
    quorvane::AppTranslations translations;
    translations.load(QLocale());
    const quorvane::CommandLine::Result commandLine = quorvane::CommandLine::parse(arguments);
    std::FILE *stream = commandLine.exitCode() == 0 ? stdout : stderr;
    std::fputs(commandLine.text.toLocal8Bit().constData(), stream);
    return commandLine.exitCode();
  }

  // A Wayland client cannot place its own windows, and docking needs that: run through
  // XWayland where there is one, natively on Wayland where there is none, unless the user chose.
  if (const QByteArray platform =
          quorvane::DisplaySession::preferredPlatform(QProcessEnvironment::systemEnvironment());
      !platform.isEmpty())
    qputenv("QT_QPA_PLATFORM", platform);

  QApplication app(argc, argv);
  Q_ASSERT(QThread::currentThread() == app.thread());
  // Logout and Ctrl+C quit through the event loop, so the store and the queues close in order.
  // A signal during start-up is held until the loop runs.
  quorvane::TerminationSignals terminationSignals;
  QApplication::setOrganizationName(quorvane::BrandConfig::productName);
  QApplication::setApplicationName(quorvane::BrandConfig::productName);
  QApplication::setApplicationVersion(quorvane::BuildInfo::version());
  QApplication::setDesktopFileName(quorvane::BrandConfig::bundleIdentifier);
  QApplication::setWindowIcon(quorvane::ui::AppIcon::icon());
  // Before any text is made: the user's language when a translation for it is installed.
  quorvane::AppTranslations translations;
  translations.load(QLocale());

  // A second launch hands over to the running copy instead of opening the store again.
  quorvane::SingleInstance instance;
  if (!instance.claim())
    return 0;

  quorvane::QuorvaneApplication::Options options;
  options.handOverAddress = instance.address();
  quorvane::QuorvaneApplication quorvane(std::move(options));
  // The socket above lives in this session's temp folder; the lock is on the library itself. A
  // start with another temp folder, or after a temp cleaner removed the socket, finds the
  // running copy through the lock and hands over to it; when that copy does not answer, the
  // window says that the library is in use.
  if (quorvane.libraryInUse()) {
    // The holder's address is this start's own when a cleaner removed the holder's socket and
    // this start took the same name: that would be talking to itself.
    const QString holder = quorvane.libraryHolderAddress();
    if (holder != instance.address() && quorvane::SingleInstance::handOverTo(holder)) {
      qCInfo(logPersistence) << "The library is open in another running copy; asked it "
                                "to come forward";
      return 0;
    }
  }
  QObject::connect(&instance, &quorvane::SingleInstance::activationRequested,
                   [] { qCInfo(logPersistence) << "Another start handed over to this copy"; });
  // Where OpenGL is only a CPU rasteriser (no GPU), Qt Quick's software renderer draws and
  // updates the windows in a fraction of the time.
  quorvane::QuickRenderer::chooseBeforeFirstWindow();
  // Outlives every window: after the loop no window draws, and none is torn down while the
  // compositor's answer to its last frame is still on its way.
  quorvane::LastFrames lastFrames;
  QQmlApplicationEngine engine;
  quorvane::MainWindowShell shell(quorvane, engine);
  QObject::connect(&instance, &quorvane::SingleInstance::activationRequested, &shell,
                   &quorvane::MainWindowShell::raiseMainWindow);
  if (!shell.load())
    return EXIT_FAILURE;
  // The tray icon, only for an opened store on a desktop with a tray, now or later (a tray that
  // starts after the application gets the icon then); it follows the preference.
  std::unique_ptr<quorvane::TrayController> tray;
  if (quorvane::TrayController::shouldInstall(quorvane.statusItemAllowed(),
                                              quorvane::systemTrayPossible())) {
    tray = std::make_unique<quorvane::TrayController>(&quorvane::makeSystemTrayIcon);
    tray->setContentFactory([&shell] { return shell.createMenuPanel(); });
    tray->follow(quorvane.preferences());
  }
  const int status = app.exec();
  lastFrames.settle();
  return status;
}
