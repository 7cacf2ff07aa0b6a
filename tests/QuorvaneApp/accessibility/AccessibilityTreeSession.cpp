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

  // The application's tree as the accessibility bus gives it to a screen reader.
  QJsonObject dumpTree() {
    QProcess dump;
    // The system's Python: pyatspi is a Debian package of it.
    dump.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(QUORVANE_DUMP_TREE), QString::number(QCoreApplication::applicationPid())});
    // The client calls back into this process: keep its event loop turning meanwhile.
    EXPECT_TRUE(test::spinUntil([&] { return dump.state() == QProcess::NotRunning; }, 90000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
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
  app->model().setSelectedIDs({chosen}, chosen);

  // What the cards show: the screen reader must hear the same title and time.
  QStringList shownCards;
  ASSERT_TRUE(test::spinUntil([&] {
    QList<QQuickItem *> all;
    collectItems(window->contentItem(), all);
    shownCards.clear();
    for (QQuickItem *item : all)
      if (item->objectName() == QLatin1String("card") && item->isVisible())
        shownCards << item->property("title").toString() + ", " +
                          item->property("subtitle").toString();
    return shownCards.size() == 3;
  }));
  test::spinFor(500);

  const QJsonObject tree = dumpTree();
  ASSERT_FALSE(tree.isEmpty());

  QStringList entries, unnamedButtons, listItems, selectedItems;
  int lists = 0;
  bool inspectorNamed = false, categoryChooser = false;
  walk(tree, [&](const QJsonObject &node) {
    if (isTextEntry(node))
      entries << name(node);
    if ((role(node) == "push button" || role(node) == "toggle button") && name(node).isEmpty())
      unnamedButtons << role(node) + " " + node.value("description").toString();
    if (role(node) == "combo box" && name(node) == "Category")
      categoryChooser = true;
    if (name(node) == "Inspector" && role(node) != "filler")
      inspectorNamed = true;
    if (role(node) == "list" && name(node) == "Screenshots") {
      ++lists;
      walk(node, [&](const QJsonObject &inner) {
        if (role(inner) != "list item")
          return;
        listItems << name(inner);
        if (has(inner, "selected"))
          selectedItems << name(inner);
      });
    }
  });
  const std::string whole =
      QJsonDocument(tree).toJson(QJsonDocument::Compact).left(20000).toStdString();

  EXPECT_TRUE(entries.contains("Search screenshots")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains("Add tag")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(entries.contains("Add a note")) << entries.join(" | ").toStdString();
  EXPECT_TRUE(categoryChooser);
  EXPECT_TRUE(inspectorNamed);
  EXPECT_TRUE(unnamedButtons.isEmpty()) << unnamedButtons.join(" | ").toStdString();

  ASSERT_EQ(lists, 1) << whole;
  listItems.sort();
  shownCards.sort();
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
  test::spinFor(500);

  QProcess dump;
  dump.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral(QUORVANE_DUMP_TREE), QString::number(QCoreApplication::applicationPid())});
  ASSERT_TRUE(test::spinUntil([&] { return dump.state() == QProcess::NotRunning; }, 90000));
  ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
  QStringList entries;
  walk(QJsonDocument::fromJson(dump.readAllStandardOutput()).object(),
       [&](const QJsonObject &node) {
         if (role(node) == QLatin1String("menu item") && has(node, "showing"))
           entries << name(node);
       });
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
  app->model().setSelectedIDs({}, std::nullopt);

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
  ASSERT_TRUE(test::spinUntil(
      [&] { return ai->property("loaded").toBool() && !ai->property("keyPending").toBool(); }));
  const QString typedKey = QStringLiteral("sk-ant-typed-4217");
  ai->setProperty("apiKeyDraft", typedKey);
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
  test::spinFor(500);
  const QString shownKey = keyField->property("displayText").toString();
  ASSERT_EQ(keyField->property("text").toString(), typedKey);
  ASSERT_EQ(shownKey.size(), typedKey.size());

  const QJsonObject tree = dumpTree();
  ASSERT_FALSE(tree.isEmpty());

  QStringList entries, spinButtons, tabLists, toolBars, sliders, images, unnamedButtons;
  QStringList menusInMenuBars, menuTitles, cardParts, passwordFields, passwordTexts;
  bool askForSelection = false, hiddenDelete = false;
  std::function<void(const QJsonObject &, const QJsonObject &)> visit =
      [&](const QJsonObject &node, const QJsonObject &parent) {
        const QString r = role(node), n = name(node);
        if (isTextEntry(node))
          entries << n;
        if (r == "password text") {
          passwordFields << n;
          passwordTexts << node.value("text").toString();
        }
        if (r == "spin button")
          spinButtons << n;
        if (r == "page tab list")
          tabLists << n;
        if (r == "tool bar")
          toolBars << n;
        if (r == "slider")
          sliders << n;
        if (r == "image")
          images << n;
        if ((r == "push button" || r == "toggle button") && n.isEmpty())
          unnamedButtons << r + " " + node.value("description").toString();
        if (r == "menu bar" && role(parent) == "menu bar")
          menusInMenuBars << n;
        if (r == "menu item" && role(parent) == "menu bar")
          menuTitles << n;
        if (role(parent) == "list item" && name(parent).startsWith("Invoice draft"))
          walk(node, [&](const QJsonObject &part) {
            if (!name(part).isEmpty())
              cardParts << name(part);
          });
        if (n == "Select a screenshot")
          askForSelection = true;
        if (n.startsWith("Delete 0"))
          hiddenDelete = true;
        for (const QJsonValue child : node.value("children").toArray())
          visit(child.toObject(), node);
      };
  visit(tree, {});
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
