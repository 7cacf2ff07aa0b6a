// The real windows as a screen reader sees them: under a private X and D-Bus session with the
// accessibility bus, a pyatspi client dumps the application's tree from the outside. The search
// field and the inspector's fields are text entries, every card is named by its title and
// time, no button is unnamed, and the grid is a list that reports its selected item; a menu's
// entries are read by their whole titles; Settings' and the viewer's controls are named, the
// menus are menus, and what is hidden is not heard.

#include "QuorvaneApp/app/MainWindowShell.h"
#include "QuorvaneApp/state/AppModel.h"

#include "EventLoop.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "QuorvaneCore/Uuid.h"
#include "ScreenshotDraftBuilder.h"
#include "StartupFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace quorvane::test {
namespace {

void collectItems(QQuickItem *root, QList<QQuickItem *> &into) {
  for (QQuickItem *child : root->childItems()) {
    into.append(child);
    collectItems(child, into);
  }
}

void walk(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit) {
  visit(node);
  for (const QJsonValue child : node.value("children").toArray())
    walk(child.toObject(), visit);
}

bool has(const QJsonObject &node, const char *state) {
  return node.value("states").toArray().contains(QJsonValue(QString::fromLatin1(state)));
}

QString role(const QJsonObject &node) {
  return node.value("role").toString();
}
QString name(const QJsonObject &node) {
  return node.value("name").toString();
}
bool isTextEntry(const QJsonObject &node) {
  const QString r = role(node);
  return (r == "text" || r == "entry" || r == "password text") && has(node, "editable");
}

class AccessibilityTreeSession : public StartupTest {
protected:
  QUuid seed(int index, const QString &title, const QString &movie = QString()) {
    QDir().mkpath(temp.path("library/Originals"));
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(index ? "#DDE7F0" : "#F4F1EA"));
    const QString file = movie.isEmpty() ? QStringLiteral("shot%1.png").arg(index)
                                         : QStringLiteral("clip%1.mp4").arg(index);
    if (movie.isEmpty())
      EXPECT_TRUE(image.save(temp.path("library/Originals/") + file));
    else
      EXPECT_TRUE(QFile::copy(movie, temp.path("library/Originals/") + file));
    ScreenshotRepository repo(*app->persistence());
    const QUuid id =
        repo.importScreenshot(
                test::ScreenshotDraftBuilder()
                    .named(file)
                    .hash(QStringLiteral("hash-%1").arg(index))
                    .size(640, 400)
                    .captured(QDateTime::currentDateTimeUtc().addSecs(-120 * (index + 1)))
                    .fromApp(QStringLiteral("Terminal")))
            .id;
    repo.update(id, [&](ScreenshotItem &item) { item.title = title; });
    return id;
  }

  QQuickWindow *loadWindow() {
    engine = std::make_unique<QQmlApplicationEngine>();
    shell = std::make_unique<MainWindowShell>(*app, *engine);
    QQuickWindow *window = shell->load();
    EXPECT_TRUE(window);
    if (!window)
      return nullptr;
    EXPECT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
    if (shell->onboardingWindow()) {
      app->model().completeOnboarding();
      EXPECT_TRUE(test::spinUntil([&] { return shell->onboardingWindow() == nullptr; }));
    }
    return window;
  }

  // The application's tree as the accessibility bus gives it to a screen reader; empty, with
  // the reason in `error`, when the client could not read it.
  QJsonObject dumpTreeOnce(QString &error) {
    QProcess dump;
    // The system's Python: pyatspi is a Debian package of it.
    dump.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(QUORVANE_DUMP_TREE), QString::number(QCoreApplication::applicationPid())});
    // The client calls back into this process: keep its event loop turning meanwhile.
    if (!test::spinUntil([&] { return dump.state() == QProcess::NotRunning; }, 90000)) {
      error = QStringLiteral("the client did not finish");
      return {};
    }
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
      error = QString::fromLocal8Bit(dump.readAllStandardError());
      return {};
    }
    return QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
  }

  // The tree once a screen reader hears what `heard` looks for, or the last one read when the
  // time is up, for the test to judge. Qt's bridge tells the bus of a change on its own time,
  // after the window has drawn it, and a client's call can go unanswered while the application
  // is busy: a reading that shows the state before, or none, is taken again.
  QJsonObject dumpTree(const std::function<bool(const QJsonObject &)> &heard,
                       int timeoutMs = 120000) {
    QElapsedTimer timer;
    timer.start();
    QJsonObject tree;
    QString error;
    int readings = 0;
    do {
      error.clear();
      tree = dumpTreeOnce(error);
      ++readings;
      if (!tree.isEmpty() && heard(tree))
        break;
    } while (timer.elapsed() < timeoutMs);
    if (readings > 1)
      std::fprintf(stderr, "the tree read %d times\n", readings);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return tree;
  }

  std::unique_ptr<QuorvaneApplication> app;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::unique_ptr<MainWindowShell> shell;
};

TEST_F(AccessibilityTreeSession, ScreenReaderSeesNamedControlsAndTheSelectedCard) {
  app = std::make_unique<QuorvaneApplication>(options());
  const QUuid chosen = seed(0, QStringLiteral("Invoice draft"));
  seed(1, QStringLiteral("Build log"));
  seed(2, QStringLiteral("Kanban board"));
  QQuickWindow *window = loadWindow();
  ASSERT_TRUE(window);
  app->model().itemSelection()->setSelectedIDs({chosen}, chosen);

  // What the cards show: the screen reader must hear the same title and time.
  const auto cardsShown = [&] {
    QList<QQuickItem *> all;
    collectItems(window->contentItem(), all);
    QStringList shown;
    for (QQuickItem *item : all)
      if (item->objectName() == QLatin1String("card") && item->isVisible())
        shown << item->property("title").toString() + ", " + item->property("subtitle").toString();
    shown.sort();
    return shown;
  };
  ASSERT_TRUE(test::spinUntil([&] { return cardsShown().size() == 3; }));

  struct Heard {
    QStringList entries, unnamedButtons, listItems, selectedItems;
    int lists = 0;
    bool inspectorNamed = false, categoryChooser = false;
  };
  const auto hear = [](const QJsonObject &tree) {
    Heard h;
    walk(tree, [&](const QJsonObject &node) {
      if (isTextEntry(node))
        h.entries << name(node);
      if ((role(node) == "push button" || role(node) == "toggle button") && name(node).isEmpty())
        h.unnamedButtons << role(node) + " " + node.value("description").toString();
      if (role(node) == "combo box" && name(node) == "Category")
        h.categoryChooser = true;
      if (name(node) == "Inspector" && role(node) != "filler")
        h.inspectorNamed = true;
      if (role(node) == "list" && name(node) == "Screenshots") {
        ++h.lists;
        walk(node, [&](const QJsonObject &inner) {
          if (role(inner) != "list item")
            return;
          h.listItems << name(inner);
          if (has(inner, "selected"))
            h.selectedItems << name(inner);
        });
      }
    });
    h.listItems.sort();
    return h;
  };
  // Read until the cards and the selection as drawn are heard (the cards as shown when the
  // tree was read: their times move on).
  QStringList shownCards;
  const QJsonObject tree = dumpTree([&](const QJsonObject &t) {
    shownCards = cardsShown();
    const Heard h = hear(t);
    return h.lists == 1 && h.listItems == shownCards && h.selectedItems.size() == 1 &&
           h.entries.contains("Add tag") && h.inspectorNamed && h.categoryChooser;
  });
  ASSERT_FALSE(tree.isEmpty());
  const auto [entries, unnamedButtons, listItems, selectedItems, lists, inspectorNamed,
              categoryChooser] = hear(tree);
  const std::string whole =
      QJsonDocument(tree).toJson(QJsonDocument::Compact).left(20000).toStdString();

  EXPECT_TRUE(entries.contains("Search screenshots")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains("Add tag")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains("Add a note")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(categoryChooser);
  EXPECT_TRUE(inspectorNamed);
  EXPECT_TRUE(unnamedButtons.isEmpty()) << unnamedButtons.join(" | ").toStdString();

  ASSERT_EQ(lists, 1) << whole;
  EXPECT_EQ(listItems, shownCards) << listItems.join(" | ").toStdString();
  for (const QString &card : shownCards)
    EXPECT_TRUE(card.contains(QStringLiteral("ago")) || card.contains(QStringLiteral("now")))
        << card.toStdString() << ": no time in the card's name";
  ASSERT_EQ(selectedItems.size(), 1) << selectedItems.join(" | ").toStdString();
  EXPECT_TRUE(selectedItems.first().startsWith(QStringLiteral("Invoice draft, ")));
}

// A menu of the bar as a screen reader reads it: entries named by their whole titles, the
// check item's too, and the keys not part of the names.
TEST_F(AccessibilityTreeSession, ScreenReaderReadsMenuEntriesWhole) {
  app = std::make_unique<QuorvaneApplication>(options());
  seed(0, QStringLiteral("Invoice draft"));
  app->model().completeOnboarding();
  engine = std::make_unique<QQmlApplicationEngine>();
  shell = std::make_unique<MainWindowShell>(*app, *engine);
  QQuickWindow *window = shell->load();
  ASSERT_TRUE(window);
  ASSERT_TRUE(test::spinUntil([&] { return window->isExposed(); }));
  QObject *library = nullptr;
  for (QObject *child : window->property("menuBar").value<QObject *>()->findChildren<QObject *>())
    if (child->inherits("QQuickMenu") && child->property("title").toString() == "Library")
      library = child;
  ASSERT_TRUE(library);
  QMetaObject::invokeMethod(library, "open");
  ASSERT_TRUE(test::spinUntil([&] { return library->property("opened").toBool(); }));

  const auto shownEntries = [](const QJsonObject &tree) {
    QStringList entries;
    walk(tree, [&](const QJsonObject &node) {
      if (role(node) == QLatin1String("menu item") && has(node, "showing"))
        entries << name(node);
    });
    return entries;
  };
  const QStringList entries = shownEntries(dumpTree([&](const QJsonObject &tree) {
    const QStringList heard = shownEntries(tree);
    return heard.contains(QStringLiteral("Choose Screenshot Folder\u2026")) &&
           heard.contains(QStringLiteral("Pause Watching"));
  }));
  const std::string seen = entries.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains(QStringLiteral("Choose Screenshot Folder\u2026"))) << seen;
  EXPECT_TRUE(entries.contains(QStringLiteral("Pause Watching"))) << seen;
  for (const QString &entry : entries)
    EXPECT_FALSE(entry.contains(QStringLiteral("Ctrl+"))) << seen;
  QMetaObject::invokeMethod(library, "close");
}

TEST_F(AccessibilityTreeSession, SettingsViewerAndMenusAreNamedAndHiddenPartsAreSilent) {
  app = std::make_unique<QuorvaneApplication>(options());
  const QUuid picture = seed(0, QStringLiteral("Invoice draft"));
  const QUuid favourite = seed(1, QStringLiteral("Build log"));
  ScreenshotRepository(*app->persistence()).update(favourite, [](ScreenshotItem &item) {
    item.isFavorite = true;
  });
  const QString movie = temp.path("clip.mp4");
  QUuid clip;
  if (QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i",
                                                   "testsrc=duration=2:size=320x240:rate=10",
                                                   "-pix_fmt", "yuv420p", "-y", movie}) == 0)
    clip = seed(2, QStringLiteral("Screen recording"), movie);
  QQuickWindow *window = loadWindow();
  ASSERT_TRUE(window);
  // Nothing selected: the inspector asks for a selection, and the bulk bar is hidden.
  app->model().itemSelection()->setSelectedIDs({}, std::nullopt);

  shell->openSettings();
  ASSERT_TRUE(test::spinUntil([&] { return shell->settingsWindow() != nullptr; }));
  QObject *settingsView = shell->settingsWindow()->findChild<QObject *>("settingsView");
  ASSERT_TRUE(settingsView);
  settingsView->setProperty("currentIndex", 1); // AI
  // A key being typed: the screen reader hears the field's name, never the key.
  QQuickItem *keyField = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    QList<QQuickItem *> all;
    collectItems(shell->settingsWindow()->contentItem(), all);
    for (QQuickItem *item : all)
      if (item->objectName() == QLatin1String("keyField"))
        keyField = item;
    return keyField != nullptr;
  }));
  // Typed once the keyring has answered, which would empty the field.
  QObject *ai = shell->settingsWindow()->findChild<QObject *>("aiSettingsModel");
  ASSERT_TRUE(ai);
  auto *key = ai->property("key").value<QObject *>();
  ASSERT_TRUE(key);
  ASSERT_TRUE(test::spinUntil(
      [&] { return ai->property("loaded").toBool() && !key->property("pending").toBool(); }));
  const QString typedKey = QStringLiteral("sk-ant-typed-4217");
  key->setProperty("draft", typedKey);
  shell->openViewer(uuidString(picture));
  if (!clip.isNull())
    shell->openViewer(uuidString(clip));
  ASSERT_TRUE(test::spinUntil([&] {
    int viewers = 0;
    for (QWindow *w : QGuiApplication::topLevelWindows())
      if (w->objectName() == QLatin1String("viewerWindow") && w->isExposed())
        ++viewers;
    return viewers == (clip.isNull() ? 1 : 2);
  }));
  ASSERT_TRUE(test::spinUntil([&] { return keyField->property("text").toString() == typedKey; }))
      << keyField->property("text").toString().toStdString();
  const QString shownKey = keyField->property("displayText").toString();
  ASSERT_EQ(shownKey.size(), typedKey.size());

  struct Heard {
    QStringList entries, spinButtons, tabLists, toolBars, sliders, images, unnamedButtons;
    QStringList menusInMenuBars, menuTitles, cardParts, passwordFields, passwordTexts;
    bool askForSelection = false, hiddenDelete = false;
  };
  const auto hear = [](const QJsonObject &tree) {
    Heard h;
    std::function<void(const QJsonObject &, const QJsonObject &)> visit =
        [&](const QJsonObject &node, const QJsonObject &parent) {
          const QString r = role(node), n = name(node);
          if (isTextEntry(node))
            h.entries << n;
          if (r == "password text") {
            h.passwordFields << n;
            h.passwordTexts << node.value("text").toString();
          }
          if (r == "spin button")
            h.spinButtons << n;
          if (r == "page tab list")
            h.tabLists << n;
          if (r == "tool bar")
            h.toolBars << n;
          if (r == "slider")
            h.sliders << n;
          if (r == "image")
            h.images << n;
          if ((r == "push button" || r == "toggle button") && n.isEmpty())
            h.unnamedButtons << r + " " + node.value("description").toString();
          if (r == "menu bar" && role(parent) == "menu bar")
            h.menusInMenuBars << n;
          if (r == "menu item" && role(parent) == "menu bar")
            h.menuTitles << n;
          if (role(parent) == "list item" && name(parent).startsWith("Invoice draft"))
            walk(node, [&](const QJsonObject &part) {
              if (!name(part).isEmpty())
                h.cardParts << name(part);
            });
          if (n == "Select a screenshot")
            h.askForSelection = true;
          if (n.startsWith("Delete 0"))
            h.hiddenDelete = true;
          for (const QJsonValue child : node.value("children").toArray())
            visit(child.toObject(), node);
        };
    visit(tree, {});
    return h;
  };
  // Read until Settings, the viewers and the main window as drawn are heard.
  const QJsonObject tree = dumpTree([&](const QJsonObject &t) {
    const Heard h = hear(t);
    return h.tabLists.contains("Settings sections") && h.entries.contains("Model") &&
           h.passwordTexts.size() == 1 && h.passwordTexts.first() == shownKey &&
           h.spinButtons.size() == 1 && !h.toolBars.isEmpty() &&
           h.images.contains("Invoice draft") &&
           (clip.isNull() || h.sliders.contains("Position")) && h.menuTitles.contains("Library") &&
           h.askForSelection;
  });
  ASSERT_FALSE(tree.isEmpty());
  const auto [entries, spinButtons, tabLists, toolBars, sliders, images, unnamedButtons,
              menusInMenuBars, menuTitles, cardParts, passwordFields, passwordTexts,
              askForSelection, hiddenDelete] = hear(tree);
  const std::string whole =
      QJsonDocument(tree).toJson(QJsonDocument::Compact).left(20000).toStdString();

  // Settings: the tab list and every field of the AI tab say what they are.
  EXPECT_TRUE(tabLists.contains("Settings sections")) << tabLists.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains("Model")) << entries.join(" | ").toStdString();
  ASSERT_EQ(passwordFields.size(), 1) << whole;
  EXPECT_TRUE(passwordFields.first() == "Anthropic API key" ||
              passwordFields.first() == "API key saved in your desktop's keyring")
      << passwordFields.first().toStdString();
  EXPECT_EQ(passwordTexts.first(), shownKey) << "the mask as drawn";
  EXPECT_FALSE(passwordTexts.first().contains(QStringLiteral("typed")))
      << passwordTexts.first().toStdString();
  ASSERT_EQ(spinButtons.size(), 1) << whole;
  EXPECT_TRUE(spinButtons.first().startsWith("Monthly limit")) << spinButtons.first().toStdString();

  // The viewer: its toolbar, the picture and the movie's controls.
  EXPECT_FALSE(toolBars.isEmpty());
  EXPECT_FALSE(toolBars.contains(QString())) << toolBars.join(" | ").toStdString();
  EXPECT_TRUE(images.contains("Invoice draft")) << images.join(" | ").toStdString();
  if (!clip.isNull()) {
    EXPECT_TRUE(sliders.contains("Position")) << sliders.join(" | ").toStdString();
  }
  EXPECT_TRUE(unnamedButtons.isEmpty()) << unnamedButtons.join(" | ").toStdString();

  // The menu bar holds menus, not more menu bars.
  EXPECT_TRUE(menusInMenuBars.isEmpty()) << menusInMenuBars.join(" | ").toStdString();
  EXPECT_TRUE(menuTitles.contains("Library")) << menuTitles.join(" | ").toStdString();

  // A picture that is no favourite has neither mark; the inspector asks for a selection; the
  // hidden bulk bar says nothing.
  EXPECT_FALSE(cardParts.filter("Screen recording").size() + cardParts.filter("Favorite").size())
      << cardParts.join(" | ").toStdString();
  EXPECT_TRUE(askForSelection);
  EXPECT_FALSE(hiddenDelete);
}

} // namespace
} // namespace quorvane::test
