// Every window by keys alone, as a screen reader reads it: the real app in a private X session
// with openbox and the accessibility bus of a private D-Bus session, driven through the X server
// (xdotool) and read from the outside by a pyatspi client. Each window's tree is checked for
// what a screen reader cannot work with: a button inside a button, a control without a name, a
// range without a value, and a text shown but never heard. Focus marks are measured on the
// drawn pixels, light and dark: every Tab stop of the tour and of Settings changes a ring of
// pixels by at least 3:1 against what was there.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/services/PreferenceKeys.h"
#include "QuorvaneApp/shared/CommandKeys.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/WindowLayout.h"
#include "QuorvaneApp/tray/TrayController.h"
#include "QuorvaneApp/tray/TrayIcon.h"

#include "EventLoop.h"
#include "FrameWait.h"
#include "PersistenceKit/OCRResult.h"
#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "QuorvaneUI/Theme.h"
#include "ReaderTree.h"
#include "StartupFixture.h"
#include "TempHome.h"
#include "WindowDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace reader;

const QString ocrWords = QStringLiteral("Invoice 4471 due on the first of March");

// The name a screen reader hears for an item, read in the process.
QString spokenName(QQuickItem *item) {
  QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return face ? face->text(QAccessible::Name) : QString();
}

QStringList menuEntries(QObject *menu) {
  QStringList entries;
  const int count = menu->property("count").toInt();
  for (int i = 0; i < count; ++i) {
    QQuickItem *entry = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
    if (!entry)
      continue;
    // An entry that opens a submenu is named by the submenu's title.
    auto *submenu = entry->property("subMenu").value<QObject *>();
    entries << (submenu ? submenu->property("title") : entry->property("text")).toString();
  }
  return entries;
}

class EveryWindowByKeysSession : public StartupTest {
protected:
  void TearDown() override {
    ui::Theme::instance()->setMode(ui::Theme::FollowSystem);
    shell.reset();
    engine.reset();
    app.reset();
    StartupTest::TearDown();
  }

  // The app with three items; the first has recognised text, a source and a title.
  void open(bool tour = false) {
    if (!tour)
      QSettings().setValue(PreferenceKeys::onboardingCompleted, true);
    app = std::make_unique<QuorvaneApplication>(options());
    for (int i = 0; i < 3; ++i)
      ids << seedScreen(*app, i, QStringLiteral("Shot %1").arg(i + 1),
                        QColor(i % 2 ? "#DDE7F0" : "#F4F1EA"));
    ScreenshotRepository repo(*app->persistence());
    repo.saveOCRResult(ids.first(),
                       OCRResult::create(newUuid(), ocrWords, QByteArray("[]"), {"en"}, 0.95,
                                         "test", QDateTime::currentDateTimeUtc(), false, {}));
    repo.update(ids.first(), [](ScreenshotItem &item) {
      item.title = QStringLiteral("Invoice draft");
      item.sourceAppName = QStringLiteral("Terminal");
      item.setOcrStatus(ProcessingStatus::done);
    });
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    window = shell->load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
    if (AppServices *services = app->services()) {
      const QFuture<void> startup = services->startupFinished();
      ASSERT_TRUE(spinUntil([&] { return startup.isFinished(); }, 60000));
    }
    driver.setWindow(window);
  }

  void activate(QQuickWindow *w) {
    w->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == w; }, 10000));
    driver.setWindow(w);
  }

  void key(const QString &keys) { ASSERT_TRUE(driver.key(keys)) << keys.toStdString(); }

  // Presses Tab (or `keys`) until the focus is on an item that `wanted` accepts; that item, or
  // null after `most` presses.
  // `walked` names the stops passed on the way, for the message of a test that fails.
  QQuickItem *tabTo(QQuickWindow *w, const std::function<bool(QQuickItem *)> &wanted,
                    const QString &keys = QStringLiteral("Tab"), int most = 40) {
    walked.clear();
    for (int i = 0; i < most; ++i) {
      QQuickItem *at = w->activeFocusItem();
      if (at && wanted(at))
        return at;
      walked << (at ? (spokenName(at).isEmpty()
                           ? at->objectName() + " " + at->metaObject()->className()
                           : spokenName(at))
                    : QStringLiteral("nothing"));
      if (!driver.key(keys))
        return nullptr;
    }
    return w->activeFocusItem() && wanted(w->activeFocusItem()) ? w->activeFocusItem() : nullptr;
  }
  QStringList walked;

  // Walks every Tab stop of the window from the current focus round to the first again and
  // checks each one's mark on the drawn pixels: the window with the focus on the stop against
  // the window with the focus taken away. Returns the stops' names.
  QStringList checkFocusMarks(QQuickWindow *w, const QString &where) {
    const qreal dpr = w->effectiveDevicePixelRatio();
    const auto drawn = [&] {
      spinFor(300); // the mark's transitions settle
      EXPECT_TRUE(frameDrawn(*w));
      return w->grabWindow();
    };
    QStringList names;
    QQuickItem *first = nullptr;
    for (int i = 0; i < 60; ++i) {
      EXPECT_TRUE(driver.key(QStringLiteral("Tab")));
      QQuickItem *item = w->activeFocusItem();
      if (!item || item == first)
        break;
      if (!first)
        first = item;
      const QImage with = drawn();
      item->setFocus(false, Qt::OtherFocusReason);
      const QImage without = drawn();
      item->forceActiveFocus(Qt::TabFocusReason);
      const QString name = spokenName(item).isEmpty()
                               ? QString::fromLatin1(item->metaObject()->className())
                               : spokenName(item);
      names << name;
      // The ring is 2 pt wide round the control: at least half of it must stand out.
      const QRectF scene = WindowDriver::sceneRect(item).adjusted(-8, -8, 8, 8);
      const QRect area((scene.topLeft() * dpr).toPoint(), (scene.bottomRight() * dpr).toPoint());
      const int perimeter = int(2 * (scene.width() + scene.height() - 32) * dpr);
      const int marked = focusmark::markedPixels(without, with, area);
      std::fprintf(stderr, "%s: \"%s\" %d of %d\n", qPrintable(where), qPrintable(name), marked,
                   perimeter);
      EXPECT_GE(marked, perimeter)
          << where.toStdString() << ": the focus on \"" << name.toStdString() << "\" changes "
          << marked << " pixels by 3:1, a ring needs " << perimeter;
    }
    return names;
  }

  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
  QQuickWindow *window = nullptr;
  WindowDriver driver;
  QList<QUuid> ids;
};

TEST_F(EveryWindowByKeysSession, TheInspectorIsHeardAndItsActionsTakeTheKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(activate(window));
  app->model().setSelectedIDs({ids.first()}, ids.first());
  QQuickItem *details = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (details = driver.named(QStringLiteral("details"))); }));
  ASSERT_TRUE(frameDrawn(*window));

  const QJsonObject tree = read([](const QJsonObject &t) {
    return !find(t, "heading", "Invoice draft").isEmpty() &&
           !find(t, "text", "Extracted text").isEmpty();
  });
  ASSERT_FALSE(tree.isEmpty());
  const std::string whole =
      QJsonDocument(tree).toJson(QJsonDocument::Compact).left(30000).toStdString();

  EXPECT_EQ(find(tree, "heading", "Invoice draft").size(), 1) << "the title";
  // Each fact by its value, with its label; the text box with its text.
  const QStringList facts = {"Terminal", "1280 \u00d7 800", "Inbox", "Done"};
  for (const QString &fact : facts) {
    const QList<QJsonObject> found = find(tree, "label", fact);
    EXPECT_FALSE(found.isEmpty()) << fact.toStdString() << " is not heard";
  }
  const QList<QJsonObject> source = find(tree, "label", "Terminal");
  ASSERT_FALSE(source.isEmpty());
  EXPECT_EQ(source.first().value("description").toString(), "Source");
  const QList<QJsonObject> text = find(tree, "text", "Extracted text");
  ASSERT_EQ(text.size(), 1) << whole;
  EXPECT_EQ(text.first().value("text").toString(), ocrWords);
  // One button per action, with its key in the description and nothing inside.
  for (const char *action : {"Archive", "Favorite", "Copy", "Delete"}) {
    int buttons = 0;
    for (const QJsonObject &button : find(tree, "push button", QString::fromLatin1(action)))
      buttons +=
          button.value("description").toString().startsWith(QString::fromLatin1(action) + " (");
    EXPECT_EQ(buttons, 1) << action;
  }
  const QStringList faults = reader::faults(tree);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  const QStringList silent = silentTexts(shownTexts(details), tree);
  EXPECT_TRUE(silent.isEmpty()) << "not heard: " << silent.join(" | ").toStdString();

  // Tab reaches Favorite; Space presses it.
  QQuickItem *favorite =
      tabTo(window, [](QQuickItem *item) { return spokenName(item) == "Favorite"; });
  ASSERT_TRUE(favorite) << "Tab never reaches Favorite";
  ASSERT_NO_FATAL_FAILURE(key("space"));
  EXPECT_TRUE(spinUntil(
      [&] { return ScreenshotRepository(*app->persistence()).find(ids.first())->isFavorite; }));
}

TEST_F(EveryWindowByKeysSession, DockedPanelCardsAreTabStopsWithTheirMenuAndTheirText) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A project, for the menu to offer Add to Project.
  OrganizationRepository(*app->persistence()).createProject(QStringLiteral("Taxes"));
  app->model().apply(WindowLayout::panelRight, false);
  ASSERT_NO_FATAL_FAILURE(activate(window));
  ASSERT_TRUE(spinUntil([&] { return driver.named(QStringLiteral("panelList")); }));
  ASSERT_TRUE(frameDrawn(*window));

  const auto isCard = [](QQuickItem *item) { return item->objectName() == "panelCard"; };
  QQuickItem *card = tabTo(window, [&](QQuickItem *item) {
    return isCard(item) && item->property("itemId").toString() == uuidString(ids.first());
  });
  ASSERT_TRUE(card) << "Tab never reaches the first card";
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  ASSERT_TRUE(spinUntil([&] { return card->property("expanded").toBool(); }))
      << "Return expands the card";
  ASSERT_TRUE(frameDrawn(*window));

  // The expanded card as heard: its text box and every text it shows.
  const QJsonObject tree = read([](const QJsonObject &t) {
    return !find(t, "text", "Text").isEmpty() && !find(t, "list item").isEmpty();
  });
  ASSERT_FALSE(tree.isEmpty());
  const QList<QJsonObject> text = find(tree, "text", "Text");
  ASSERT_EQ(text.size(), 1);
  EXPECT_EQ(text.first().value("text").toString(), ocrWords);
  EXPECT_EQ(find(tree, "list", "Screenshots").size(), 1);
  const QStringList faults = reader::faults(tree);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  const QStringList silent = silentTexts(shownTexts(card), tree);
  EXPECT_TRUE(silent.isEmpty()) << "not heard: " << silent.join(" | ").toStdString();

  // Its menu from the card and from its chevron, by both keys.
  const struct {
    const char *from;
    const char *keys;
  } openings[] = {{"card", "shift+F10"}, {"chevron", "Menu"}, {"chevron", "shift+F10"}};
  for (const auto &opening : openings) {
    SCOPED_TRACE(opening.from);
    if (QString::fromLatin1(opening.from) == "chevron")
      ASSERT_TRUE(tabTo(window, [](QQuickItem *item) { return item->objectName() == "chevron"; }));
    else
      ASSERT_TRUE(tabTo(window, isCard, QStringLiteral("shift+Tab")));
    ASSERT_NO_FATAL_FAILURE(key(QString::fromLatin1(opening.keys)));
    QObject *menu = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (menu = driver.openItemMenu()) && menu->property("opened").toBool(); }, 5000))
        << opening.keys << " opens no menu";
    const QStringList entries = menuEntries(menu);
    for (const char *entry : {"Add to Project", "Set Category", "Share", "Copy Image"})
      EXPECT_TRUE(entries.contains(QString::fromLatin1(entry)))
          << entry << " in " << entries.join(" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 5000));
  }
}

TEST_F(EveryWindowByKeysSession, TheTrayPopoverTakesTheFocusAndItsRowsTheKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(activate(window));
  TrayController tray(&makeSystemTrayIcon);
  tray.setContentFactory([this] { return shell->createMenuPanel(); });
  tray.installIfNeeded();
  QProcess trayer;
  trayer.start(QStringLiteral("trayer"),
               {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                "--height", "32", "--SetDockType", "true", "--SetPartialStrut", "true"});
  ASSERT_TRUE(trayer.waitForStarted());
  const auto stopTrayer = qScopeGuard([&] {
    trayer.terminate();
    trayer.waitForFinished(3000);
  });
  ASSERT_TRUE(spinUntil([&] { return !tray.iconGeometry().isEmpty(); }, 15000));
  spinFor(300); // the tray embeds the icon; there is nothing of it to wait for here

  ASSERT_TRUE(driver.clickAt(tray.iconGeometry().center()));
  ASSERT_TRUE(spinUntil([&] { return tray.popoverShown(); }, 5000));
  auto *popover = qobject_cast<QQuickWindow *>(tray.popover());
  ASSERT_TRUE(popover);
  EXPECT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == popover; }, 5000))
      << "the focus stays in "
      << (QGuiApplication::focusWindow()
              ? QGuiApplication::focusWindow()->objectName().toStdString()
              : "nothing");
  driver.setWindow(popover);
  ASSERT_TRUE(spinUntil(
      [&] {
        return popover->activeFocusItem() && !spokenName(popover->activeFocusItem()).isEmpty();
      },
      5000))
      << "no row has the focus";

  // Down and Tab go from row to row, Up and Shift+Tab back.
  QQuickItem *first = popover->activeFocusItem();
  ASSERT_NO_FATAL_FAILURE(key("Down"));
  QQuickItem *second = popover->activeFocusItem();
  EXPECT_NE(second, first);
  ASSERT_NO_FATAL_FAILURE(key("Up"));
  EXPECT_EQ(popover->activeFocusItem(), first);
  ASSERT_NO_FATAL_FAILURE(key("Tab"));
  EXPECT_EQ(popover->activeFocusItem(), second);
  ASSERT_NO_FATAL_FAILURE(key("shift+Tab"));
  EXPECT_EQ(popover->activeFocusItem(), first);

  const QJsonObject tree = read([](const QJsonObject &t) {
    return !find(t, "popup menu").isEmpty() && find(t, "menu item").size() >= 3;
  });
  const QList<QJsonObject> menus = find(tree, "popup menu");
  ASSERT_EQ(menus.size(), 1);
  QStringList rows;
  walk(menus.first(), [&](const QJsonObject &node) {
    if (role(node) == "menu item")
      rows << name(node);
  });
  EXPECT_TRUE(rows.contains("Open Quorvane")) << rows.join(" | ").toStdString();
  EXPECT_TRUE(rows.contains("Quit Quorvane")) << rows.join(" | ").toStdString();
  const QStringList faults = reader::faults(tree);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  const QStringList silent = silentTexts(shownTexts(popover->contentItem()), tree);
  EXPECT_TRUE(silent.isEmpty()) << "not heard: " << silent.join(" | ").toStdString();

  // Return on Open brings the main window and closes the popover.
  ASSERT_TRUE(tabTo(
      popover, [](QQuickItem *item) { return item->objectName() == "openRow"; },
      QStringLiteral("Down"), 12));
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  EXPECT_TRUE(spinUntil([&] { return !tray.popoverShown(); }, 5000));
}

TEST_F(EveryWindowByKeysSession, ViewerAndSettingsReadTheirValuesAndTakeATypedLimit) {
  const QString movie = temp.path("clip.mp4");
  ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i",
                                                         "testsrc=duration=4:size=320x240:rate=10",
                                                         "-pix_fmt", "yuv420p", "-y", movie}),
            0);
  ASSERT_NO_FATAL_FAILURE(open());
  QDir().mkpath(temp.path("library/Originals"));
  ASSERT_TRUE(QFile::copy(movie, temp.path("library/Originals/clip.mp4")));
  const QUuid clip =
      ScreenshotRepository(*app->persistence())
          .importScreenshot(test::ScreenshotDraftBuilder().named(QStringLiteral("clip.mp4")))
          .id;
  shell->openViewer(uuidString(clip));
  QQuickWindow *viewer = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    for (QWindow *w : QGuiApplication::topLevelWindows())
      if (w->objectName() == QLatin1String("viewerWindow") && w->isExposed())
        viewer = qobject_cast<QQuickWindow *>(w);
    return viewer != nullptr;
  }));
  ASSERT_NO_FATAL_FAILURE(activate(viewer));
  QQuickItem *slider = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        slider = driver.named(QStringLiteral("positionSlider"));
        return slider && slider->property("to").toDouble() > 1;
      },
      30000))
      << "the movie's length is never known";
  ASSERT_TRUE(tabTo(viewer, [&](QQuickItem *item) { return item == slider; }))
      << "Tab never reaches the position";

  shell->openSettings();
  ASSERT_TRUE(spinUntil([&] { return shell->settingsWindow() != nullptr; }));
  QQuickWindow *settings = shell->settingsWindow();
  ASSERT_TRUE(spinUntil([&] { return settings->isExposed(); }));
  QObject *settingsView = settings->findChild<QObject *>("settingsView");
  ASSERT_TRUE(settingsView);
  settingsView->setProperty("currentIndex", 1); // AI
  QObject *ai = settings->findChild<QObject *>("aiSettingsModel");
  ASSERT_TRUE(ai);
  ASSERT_TRUE(spinUntil([&] { return ai->property("loaded").toBool(); }));

  const QJsonObject tree = read([](const QJsonObject &t) {
    return !find(t, "slider", "Position").isEmpty() && !find(t, "spin button").isEmpty();
  });
  const QList<QJsonObject> position = find(tree, "slider", "Position");
  ASSERT_EQ(position.size(), 1);
  const QJsonArray range = position.first().value("value").toArray();
  ASSERT_EQ(range.size(), 3);
  EXPECT_NEAR(range[2].toDouble(), 4.0, 0.5) << "the length in seconds";
  const QList<QJsonObject> limit = find(tree, "spin button");
  ASSERT_EQ(limit.size(), 1);
  EXPECT_GT(limit.first().value("value").toArray().at(2).toDouble(), 0) << "the limit's maximum";
  const QStringList faults = reader::faults(tree);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();

  // A limit typed into the box is taken.
  ASSERT_NO_FATAL_FAILURE(activate(settings));
  QQuickItem *box = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (box = driver.named(QStringLiteral("monthlyLimit"))); }));
  // AI on, by keys, for the limit to take any.
  ASSERT_TRUE(
      tabTo(settings, [](QQuickItem *item) { return spokenName(item) == "Enable AI features"; }))
      << "Tab never reaches the AI switch: " << walked.join(" > ").toStdString();
  ASSERT_NO_FATAL_FAILURE(key("space"));
  ASSERT_TRUE(spinUntil([&] { return ai->property("aiEnabled").toBool(); }));
  ASSERT_TRUE(
      tabTo(settings, [&](QQuickItem *item) { return item == box || item->parentItem() == box; }))
      << "Tab never reaches the monthly limit: " << walked.join(" > ").toStdString();
  ASSERT_NO_FATAL_FAILURE(key("ctrl+a"));
  for (const char *digit : {"6", "5", "0"})
    ASSERT_NO_FATAL_FAILURE(key(QString::fromLatin1(digit)));
  ASSERT_NO_FATAL_FAILURE(key("Return"));
  EXPECT_TRUE(spinUntil([&] { return ai->property("monthlyLimit").toInt() == 650; }))
      << ai->property("monthlyLimit").toInt();
}

TEST_F(EveryWindowByKeysSession, RecorderOptionsAndTheRegionPickerByKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(activate(window));
  // The record command's key opens the options.
  const QString record = CommandKeys::sequence(QStringLiteral("record")).toLower();
  ASSERT_FALSE(record.isEmpty());
  ASSERT_NO_FATAL_FAILURE(key(record));
  const auto windowHolding = [](const char *objectName) -> QQuickWindow * {
    for (QWindow *w : QGuiApplication::topLevelWindows())
      if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isVisible())
        for (QQuickItem *child : quick->contentItem()->childItems())
          if (child->objectName() == QLatin1String(objectName))
            return quick;
    return nullptr;
  };
  QQuickWindow *options = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (options = windowHolding("recorderOptions")) && options->isExposed(); }, 10000))
      << "no options after " << record.toStdString();
  ASSERT_NO_FATAL_FAILURE(activate(options));
  QQuickItem *rows = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (rows = driver.named(QStringLiteral("optionRows"))) && rows->isVisible(); },
      30000))
      << "the screens and windows are never listed";

  // The options as heard, and every control reached by Tab.
  const QJsonObject tree = read([](const QJsonObject &t) {
    return !find(t, "push button", "Start Recording").isEmpty() &&
           !find(t, "radio button", "Portion").isEmpty();
  });
  const QStringList faults = reader::faults(tree);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  const QStringList silent = silentTexts(shownTexts(options->contentItem()), tree);
  EXPECT_TRUE(silent.isEmpty()) << "not heard: " << silent.join(" | ").toStdString();
  for (const QString &control :
       {QStringLiteral("Record system audio"), QStringLiteral("Start Recording")})
    EXPECT_TRUE(tabTo(options, [&](QQuickItem *item) { return spokenName(item) == control; }))
        << "Tab never reaches " << control.toStdString() << ": "
        << walked.join(" > ").toStdString();

  // Portion by keys opens the picker; it is heard, and Esc closes it (a drag of the pointer
  // picks the area instead).
  const auto pickRegion = [&](const char *how, bool drag) {
    SCOPED_TRACE(how);
    QQuickWindow *picker = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (picker = windowHolding("regionSelect")) && picker->isExposed(); }, 10000))
        << "no picker";
    const QJsonObject pickerTree = read([](const QJsonObject &t) {
      return !find(t, "label", "Drag to choose the area to record").isEmpty();
    });
    EXPECT_FALSE(find(pickerTree, "label", "Esc to cancel").isEmpty());
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == picker; }, 5000));
    driver.setWindow(picker);
    if (drag) {
      ASSERT_TRUE(driver.pointAt(picker->mapToGlobal(QPoint(200, 200))));
      ASSERT_TRUE(driver.buttonDown());
      ASSERT_TRUE(driver.pointAt(picker->mapToGlobal(QPoint(360, 320))));
      ASSERT_TRUE(driver.pointAt(picker->mapToGlobal(QPoint(500, 400))));
      ASSERT_TRUE(driver.buttonUp());
    } else {
      ASSERT_NO_FATAL_FAILURE(key("Escape"));
    }
    EXPECT_TRUE(spinUntil([&] { return !windowHolding("regionSelect"); }, 5000))
        << "the picker stays";
    ASSERT_TRUE(spinUntil([&] { return options->isExposed(); }, 5000)) << "the options return";
    ASSERT_NO_FATAL_FAILURE(activate(options));
  };
  for (const bool drag : {false, true}) {
    ASSERT_TRUE(tabTo(options, [](QQuickItem *item) { return spokenName(item) == "Portion"; }))
        << "Tab never reaches the Portion mode: " << walked.join(" > ").toStdString();
    ASSERT_NO_FATAL_FAILURE(key("space"));
    ASSERT_NO_FATAL_FAILURE(pickRegion(drag ? "Portion, dragged" : "Portion, Esc", drag));
  }
  // With a region: its link picks another.
  QQuickItem *regionLink = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (regionLink = driver.named(QStringLiteral("regionButton"))); }));
  ASSERT_TRUE(tabTo(options, [&](QQuickItem *item) { return item->parentItem() == regionLink; }))
      << "Tab never reaches the region link: " << walked.join(" > ").toStdString();
  // Space: Return is the panel's own key for Start Recording.
  ASSERT_NO_FATAL_FAILURE(key("space"));
  ASSERT_NO_FATAL_FAILURE(pickRegion("the region link", false));
}

TEST_F(EveryWindowByKeysSession, EveryStopOfTheTourAndOfSettingsWearsAMarkThatStandsOut) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  QQuickWindow *tour = shell->onboardingWindow();
  ASSERT_TRUE(tour);
  for (const auto mode : {ui::Theme::Light, ui::Theme::Dark}) {
    const QString appearance = mode == ui::Theme::Light ? "light" : "dark";
    SCOPED_TRACE(appearance.toStdString());
    ui::Theme::instance()->setMode(mode);
    ASSERT_NO_FATAL_FAILURE(activate(tour));
    // Every step of the tour, Back and Continue between them.
    QObject *state = tour->findChild<QObject *>("onboardingState");
    const int steps = state ? state->property("stepCount").toInt() : 0;
    ASSERT_GT(steps, 1);
    for (int step = 0; step < steps; ++step) {
      ASSERT_TRUE(spinUntil([&] { return state->property("step").toInt() == step; }));
      const QStringList stops =
          checkFocusMarks(tour, QStringLiteral("%1, tour step %2").arg(appearance).arg(step));
      EXPECT_FALSE(stops.isEmpty());
      if (step + 1 < steps) {
        ASSERT_TRUE(
            tabTo(tour, [](QQuickItem *item) { return item->objectName() == "mainButton"; }));
        ASSERT_NO_FATAL_FAILURE(key("Return"));
      }
    }
    // Back to the first step for the other appearance.
    for (int step = steps - 1; step > 0; --step)
      QMetaObject::invokeMethod(state, "back");
  }

  shell->openSettings();
  ASSERT_TRUE(spinUntil([&] { return shell->settingsWindow() != nullptr; }));
  QQuickWindow *settings = shell->settingsWindow();
  QObject *settingsView = settings->findChild<QObject *>("settingsView");
  ASSERT_TRUE(settingsView);
  for (const auto mode : {ui::Theme::Light, ui::Theme::Dark}) {
    const QString appearance = mode == ui::Theme::Light ? "light" : "dark";
    ui::Theme::instance()->setMode(mode);
    ASSERT_NO_FATAL_FAILURE(activate(settings));
    for (int tab = 0; tab < 2; ++tab) {
      settingsView->setProperty("currentIndex", tab);
      // AI on, so that every field of its tab is a stop.
      if (QObject *ai = settings->findChild<QObject *>("aiSettingsModel"); ai && tab == 1) {
        ASSERT_TRUE(spinUntil([&] { return ai->property("loaded").toBool(); }));
        QMetaObject::invokeMethod(ai, "setAiEnabled", Q_ARG(bool, true));
        ASSERT_TRUE(spinUntil([&] { return ai->property("aiEnabled").toBool(); }));
      }
      const QStringList stops =
          checkFocusMarks(settings, QStringLiteral("%1, settings tab %2").arg(appearance).arg(tab));
      EXPECT_GE(stops.size(), tab == 0 ? 5 : 10) << stops.join(" | ").toStdString();
    }
  }
}

} // namespace
} // namespace quorvane::test

// The tray icon is a widget on X11, so this suite runs on a QApplication (the shared main makes
// a QGuiApplication); otherwise as the shared main does.
int main(int argc, char **argv) {
  ::testing::InitGoogleMock(&argc, argv);
  QCoreApplication::setOrganizationName("Quorvane");
  QCoreApplication::setApplicationName("Quorvane");
  quorvane::test::TempHome processHome;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
