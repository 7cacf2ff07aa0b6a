// The window frame on a real library: a screenshot is imported through the pipeline, its
// text recognised, filed and given Markdown; then it is selected and the window with the
// inspector open is grabbed to a PNG.
#include "QuorvaneApp/app/ThumbnailImageProvider.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "BusyStore.h"
#include "EventLoop.h"
#include "FrameWait.h"
#include "Platform/DesktopShare.h"
#include "QuorvaneCore/Uuid.h"
#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Stands in for the real desktop, so an action taken during a test never reaches the clipboard, a
// mail program or a file manager. Each call reports success and does nothing else.
struct QuietDesktop : DesktopShare {
  bool copyToClipboard(const QList<QUrl> &, const std::optional<QImage> &) override { return true; }
  bool composeEmail(const QList<QUrl> &) override { return true; }
  bool openWith(const QUrl &) override { return true; }
  bool showInFileManager(const QList<QUrl> &) override { return true; }
};

// Items made by repeaters are found through the visual tree, not the object tree.
QQuickItem *findItem(QQuickItem *from, const QString &name) {
  // A null start gives null, so a lookup below an item that is not there simply finds nothing.
  if (!from)
    return nullptr;
  if (from->objectName() == name)
    return from;
  // The search goes depth first and stops at the first match, so if two items carry the same name,
  // the one earlier in child order is returned and the other stays hidden behind it.
  for (QQuickItem *child : from->childItems())
    if (QQuickItem *found = findItem(child, name))
      return found;
  return nullptr;
}

// A light receipt page with a few lines of large dark text.
QImage receipt() {
  // The format has no alpha channel, so the saved picture is opaque.
  QImage image(1000, 640, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 1000, 56), QColor("#2E7D5B"));
  QFont font(QStringLiteral("DejaVu Sans"));
  // A size in pixels keeps the text equally large whatever the resolution of the screen the test
  // runs on.
  font.setPixelSize(30);
  p.setFont(font);
  p.setPen(Qt::black);
  const QStringList lines{"Northwind Traders", "Invoice 2041", "Coffee beans 12.50",
                          "Delivery 4.00", "Total due 16.50"};
  // The y given to drawText is the baseline: the first line stands at 140, clear of the strip that
  // ends at 56, and the fifth at 140 + 4 * 80 = 460, well inside the height of 640.
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(60, 140 + i * 80, lines[i]);
  return image;
}

// The object names are what the tests look items up by, so they must stay as they are. The
// background rectangle is one pixel narrower than the space left by rail and inspector, so a line
// of the window's frame colour shows between it and the inspector.
const char *windowQml = R"(
import QtQuick
import Quorvane.UI
import Quorvane.App

Window {
    width: 1240
    height: 780
    visible: true
    color: Theme.frame
    NavigationRail {
        id: rail
        objectName: "rail"
        height: parent.height
    }
    TopBar {
        id: bar
        x: rail.width
        width: parent.width - rail.width
    }
    Rectangle {
        x: rail.width
        y: bar.height
        width: parent.width - rail.width - inspector.width - 1
        height: parent.height - bar.height
        color: Theme.background
    }
    InspectorView {
        id: inspector
        objectName: "inspector"
        anchors.right: parent.right
        y: bar.height
        width: 300
        height: parent.height - bar.height
    }
}
)";

// Gives each test its own library below the temporary home, and a way to put pictures into it
// through the same import the hub offers. The tests build store, hub, model and window themselves,
// in that order.
class InspectorSession : public test::QuorvaneTest {
protected:
  AppServices::Options hubOptions() {
    AppServices::Options options;
    options.libraryRoot = temp.path("library");
    options.cachesRoot = temp.path("caches");
    // The desktop is held by a unique pointer, so the options can only be moved; the hub takes
    // them over whole.
    options.desktop = std::make_unique<QuietDesktop>();
    return options;
  }
  // The picture saved as a file and imported through the hub; nullopt when it was not.
  std::optional<QUuid> import(AppServices &hub, const QImage &image, const QString &name) {
    QDir().mkpath(temp.path("incoming"));
    // The ending of the name selects the file format. The tests use .png, which is lossless, so
    // even a single changed pixel survives saving.
    const QString source = temp.path(QStringLiteral("incoming/") + name);
    if (!image.save(source))
      return std::nullopt;
    QFuture<std::optional<QUuid>> imported = hub.importDerivedImage(source, std::nullopt);
    // result() would block this thread until the future is finished, so it is read only after the
    // wait has seen the end. An import that takes longer than 60 seconds counts as failed.
    if (!test::spinUntil([&] { return imported.isFinished(); }, 60000))
      return std::nullopt;
    // Can still be empty: the import may finish without having made an item, and callers must
    // check before they use the id.
    return imported.result();
  }
};

TEST_F(InspectorSession, InspectorShowsTheImportedScreenshot) {
  QDir().mkpath(temp.path("store"));
  // Declared before the hub that is built on it, so it is destroyed after the hub.
  PersistenceStack store(false, temp.path("store/Library.store"));
  AppServices hub(store, hubOptions());
  ASSERT_TRUE(test::spinUntil([&] { return hub.startupFinished().isFinished(); }));

  // Import through the pipeline, then recognise the text on the device.
  const std::optional<QUuid> imported =
      import(hub, receipt(), QStringLiteral("Screenshot 2026-12-14 at 09.41.22.png"));
  ASSERT_TRUE(imported.has_value());
  const QUuid id = *imported;
  hub.ocr().reprocess(hub.items({id}).first());
  // Recognition goes on after reprocess() has returned, so its end is awaited here, for up to two
  // minutes.
  ASSERT_TRUE(test::spinUntil(
      [&] {
        // The item is read again on every round, since an earlier copy would not show the new
        // status. The list is tested before first(), which must not be called on an empty one.
        const auto found = hub.items({id});
        return !found.isEmpty() && found.first().ocrStatus() == ProcessingStatus::done;
      },
      120000));
  // Markdown, tags, project and note are all given before the window exists, so the inspector
  // meets a complete item when it is selected.
  hub.markdown().generateMarkdown(id, MarkdownMode::clean);
  hub.organization().tag(id, QStringLiteral("receipts"));
  hub.organization().tag(id, QStringLiteral("coffee"));
  const Project taxes = hub.organization().createProject(QStringLiteral("Taxes 2026"));
  hub.organization().add(id, taxes.id);
  hub.organization().addNote(id, QStringLiteral("Reimbursable: file with December expenses."),
                             QStringLiteral("user"));

  // Model and objects come before the engine and the view, so on any way out of the test, a failed
  // assertion included, the view and engine go first and do not outlive what they read.
  AppModel model;
  AppObjects objects;
  objects.model = &model;
  objects.store = &store;
  objects.services = &hub;
  // Set up before the component is created and kept until the test returns. The window text is
  // given no model, store or hub through the engine's context.
  const AppObjects::Scope scope(objects);
  QQmlEngine engine;
  // The engine takes ownership of the provider. The lambda turns an item id into a picture path:
  // the thumbnail if the item has one, otherwise the managed file, and nothing for an unknown
  // item. It refers to the hub, which must outlive the engine.
  engine.addImageProvider(ThumbnailImageProvider::providerId,
                          new ThumbnailImageProvider(&hub.thumbnails(), [&hub](const QUuid &item) {
                            const auto found = hub.items({item});
                            return found.isEmpty() ? std::optional<QString>()
                                                   : std::optional<QString>(
                                                         found.first().thumbnailRelPath.value_or(
                                                             found.first().managedRelPath));
                          }));
  QQmlComponent component(&engine);
  // The text is compiled from memory. The address only names it in error messages and serves as
  // the base for relative paths.
  component.setData(windowQml, QUrl(QStringLiteral("qrc:/inspector-session.qml")));
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto *window = qobject_cast<QQuickWindow *>(root.get());
  ASSERT_TRUE(window);

  auto *inspector = root->findChild<QQuickItem *>(QStringLiteral("inspector"));
  ASSERT_TRUE(inspector);
  // This pointer is used again after the item is deleted, so the placeholder has to be hidden, not
  // destroyed, while an item is shown.
  auto *placeholder = findItem(inspector, QStringLiteral("placeholder"));
  ASSERT_TRUE(placeholder);
  EXPECT_TRUE(placeholder->isVisible());

  model.itemSelection()->setSelectedIDs({id}, id);
  // All three conditions are awaited together, because the title and the footer are looked up
  // right after and must both exist by then.
  ASSERT_TRUE(test::spinUntil([&] {
    return !placeholder->isVisible() && findItem(inspector, QStringLiteral("title")) &&
           findItem(inspector, QStringLiteral("ocrFooter"));
  }));
  auto *title = findItem(inspector, QStringLiteral("title"));
  // An item without a title is expected to show an empty text.
  EXPECT_EQ(title->property("text").toString(), hub.items({id}).first().title.value_or(QString()));
  auto *footer = findItem(inspector, QStringLiteral("ocrFooter"));
  ASSERT_TRUE(footer);
  EXPECT_TRUE(footer->property("text").toString().startsWith(QString::fromUtf8("On device · ")));
  EXPECT_TRUE(footer->isVisible());

  // The thumbnail arrives asynchronously; give it time, then grab the window.
  auto *preview = findItem(inspector, QStringLiteral("preview"));
  ASSERT_TRUE(preview);
  // The result is not asserted: if the preview has not grown past that height within ten seconds,
  // the window is grabbed as it is.
  test::spinUntil([&] { return preview->height() > 120.5; }, 10000);
  ASSERT_TRUE(test::frameDrawn(*window));
  const QImage shot = window->grabWindow();
  ASSERT_FALSE(shot.isNull());
  // The macro has to be a string literal, as the file names below are joined to it by the
  // compiler.
  QDir().mkpath(QStringLiteral(QUORVANE_SCREENS_DIR));
  const QString path = QStringLiteral(QUORVANE_SCREENS_DIR "/inspector.png");
  ASSERT_TRUE(shot.save(path));
  std::cout << "Wrote " << path.toStdString() << std::endl;

  // The lower half: facts, recognised text and Markdown.
  if (QQuickItem *details = findItem(inspector, QStringLiteral("details"))) {
    auto *flickable = details->property("contentItem").value<QQuickItem *>();
    // Scrolls to the end. With 1400 pixels of content in a view of 700, contentY becomes 700; with
    // 500 pixels of content the difference is -200 and the maximum keeps it at 0.
    if (flickable)
      flickable->setProperty(
          "contentY",
          std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height()));
    // A new frame has to be drawn after scrolling, so that the second picture shows the new
    // position.
    ASSERT_TRUE(test::frameDrawn(*window));
    const QString lower = QStringLiteral(QUORVANE_SCREENS_DIR "/inspector-lower.png");
    ASSERT_TRUE(window->grabWindow().save(lower));
    std::cout << "Wrote " << lower.toStdString() << std::endl;
  }

  // Deleting from the inspector leaves the placeholder.
  QMetaObject::invokeMethod(inspector->property("inspector").value<QObject *>(), "deleteItem",
                            Q_ARG(QString, uuidString(id)));
  // The result of invokeMethod is not looked at, so a deletion that never ran would show here, as
  // a placeholder that stays hidden.
  EXPECT_TRUE(test::spinUntil([&] { return placeholder->isVisible(); }));

  // Views removed above are deleted later; do it while the application still exists.
  root.reset();
  // deleteLater() only posts an event; this delivers those events at once. The short spin after it
  // lets whatever they set off run while engine, hub and store are still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  test::spinFor(100);
}

// A note or tag typed but not yet added stays with its item while another item is shown, until
// it is added or cleared; a tag the store refused too.
TEST_F(InspectorSession, UnsentNoteAndTagStayWithTheirItem) {
  QDir().mkpath(temp.path("store"));
  PersistenceStack store(false, temp.path("store/Library.store"));
  AppServices hub(store, hubOptions());
  ASSERT_TRUE(test::spinUntil([&] { return hub.startupFinished().isFinished(); }));
  QList<QUuid> ids;
  for (int i = 0; i < 2; ++i) {
    QImage image = receipt();
    // Round 0 sets pixel (0, 0) to (0, 1, 2) and round 1 sets pixel (1, 0) to (1, 1, 2). Without
    // this the two files would hold the same picture.
    image.setPixel(i, 0, qRgb(i, 1, 2)); // different content
    const std::optional<QUuid> id = import(hub, image, QStringLiteral("Shot %1.png").arg(i));
    ASSERT_TRUE(id.has_value());
    ids.append(*id);
  }

  AppModel model;
  AppObjects objects;
  objects.model = &model;
  objects.store = &store;
  objects.services = &hub;
  const AppObjects::Scope scope(objects);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(windowQml, QUrl(QStringLiteral("qrc:/inspector-drafts.qml")));
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto *inspector = root->findChild<QQuickItem *>(QStringLiteral("inspector"));
  ASSERT_TRUE(inspector);
  // Looked up anew on each call, because the field belongs to the details of one item and is
  // replaced with them; a stored pointer would dangle after the next change of item.
  const auto noteField = [&] { return findItem(inspector, QStringLiteral("noteField")); };
  QObject *details = inspector->property("inspector").value<QObject *>();
  ASSERT_TRUE(details);
  // The details of the item shown before go with the next deferred deletion.
  const auto show = [&](const QUuid &id) {
    model.itemSelection()->setSelectedIDs({id}, id);
    // A failed assertion in here leaves only the lambda, not the test, which is why some callers
    // check the field again before using it.
    ASSERT_TRUE(test::spinUntil(
        [&] { return QUuid::fromString(details->property("itemId").toString()) == id; }));
    // Until the old details are gone, findItem could still meet their field first and return the
    // text of the wrong item.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(test::spinUntil([&] { return noteField() != nullptr; }));
  };

  show(ids[0]);
  // Sets the text without pressing Return, so it is a draft and nothing has been submitted.
  noteField()->setProperty("text", QStringLiteral("Ask about the refund"));

  show(ids[1]);
  ASSERT_TRUE(noteField());
  EXPECT_EQ(noteField()->property("text").toString(), QString());

  show(ids[0]);
  ASSERT_TRUE(noteField());
  EXPECT_EQ(noteField()->property("text").toString(), QStringLiteral("Ask about the refund"));

  // Added: the draft is gone and the note is stored.
  noteField()->forceActiveFocus();
  // The key goes straight to the field, which was given the focus first, as it has when a user
  // types in it.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(noteField(), &press);
  EXPECT_TRUE(test::spinUntil([&] { return noteField()->property("text").toString().isEmpty(); }));
  // Going to the other item and back has the field filled again from the draft, so an emptied
  // field with a draft left behind would be noticed.
  show(ids[1]);
  show(ids[0]);
  EXPECT_EQ(noteField()->property("text").toString(), QString());
  EXPECT_EQ(hub.organization().notes(ids[0]).size(), 1);

  // A tag refused while another program holds the store stays typed, also once another item
  // was shown; Return stores it once the store is free.
  const auto tagField = [&] { return findItem(inspector, QStringLiteral("tagField")); };
  UserWrites::Timing timing;
  // A short limit makes the refusal below arrive after about 200 milliseconds; the other timings
  // keep their defaults.
  timing.giveUpAfter = std::chrono::milliseconds(200);
  hub.userWrites().setTiming(timing);
  const auto pressReturn = [&](QQuickItem *field) {
    field->forceActiveFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &key);
  };
  ASSERT_TRUE(tagField());
  tagField()->setProperty("text", QStringLiteral("urgent"));
  {
    test::BusyStore busy(store);
    pressReturn(tagField());
    // The wait must end inside this block. Once the busy store is released at the closing brace, a
    // write still waiting could succeed, and there would be no refusal to look at.
    ASSERT_TRUE(test::spinUntil([&] { return !hub.userWrites().waiting(); }));
  }
  EXPECT_TRUE(
      hub.banner().transientMessageText().startsWith(QStringLiteral("The tag could not be added")))
      << hub.banner().transientMessageText().toStdString();
  EXPECT_EQ(tagField()->property("text").toString(), QStringLiteral("urgent"));
  // The refused text belongs to the first item alone: the second shows an empty field, and going
  // back brings the text up again.
  show(ids[1]);
  EXPECT_EQ(tagField()->property("text").toString(), QString());
  show(ids[0]);
  EXPECT_EQ(tagField()->property("text").toString(), QStringLiteral("urgent"));
  EXPECT_TRUE(hub.organization().tags(ids[0]).isEmpty());
  pressReturn(tagField());
  EXPECT_TRUE(test::spinUntil([&] { return tagField()->property("text").toString().isEmpty(); }));
  EXPECT_EQ(hub.organization().tags(ids[0]).size(), 1);

  root.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  test::spinFor(100);
}

// The category menu, opened by a click and by a key, is filled when it is first opened (not with
// every item shown), lists every category after "None", files the item under the one chosen, and
// opened again lists each once.
TEST_F(InspectorSession, TheCategoryMenuListsEveryCategoryOnceAndFilesTheItem) {
  QDir().mkpath(temp.path("store"));
  PersistenceStack store(false, temp.path("store/Library.store"));
  AppServices hub(store, hubOptions());
  ASSERT_TRUE(test::spinUntil([&] { return hub.startupFinished().isFinished(); }));
  const std::optional<QUuid> imported = import(hub, receipt(), QStringLiteral("Shot.png"));
  ASSERT_TRUE(imported.has_value());
  const QUuid id = *imported;
  const QList<Category> categories = hub.organization().fetchCategories(false);
  // Row 3 of the menu, chosen below, is the second category, so there must be at least two.
  ASSERT_GE(categories.size(), 2);

  AppModel model;
  AppObjects objects;
  objects.model = &model;
  objects.store = &store;
  objects.services = &hub;
  const AppObjects::Scope scope(objects);
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(windowQml, QUrl(QStringLiteral("qrc:/inspector-category.qml")));
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto *window = qobject_cast<QQuickWindow *>(root.get());
  ASSERT_TRUE(window);
  auto *inspector = root->findChild<QQuickItem *>(QStringLiteral("inspector"));
  ASSERT_TRUE(inspector);
  model.itemSelection()->setSelectedIDs({id}, id);
  QQuickItem *button = nullptr;
  // A width above zero shows the button has been laid out; before that its centre would be no
  // place to click.
  ASSERT_TRUE(test::spinUntil([&] {
    button = findItem(inspector, QStringLiteral("categoryButton"));
    return button && button->width() > 0;
  }));
  ASSERT_TRUE(test::frameDrawn(*window));
  QObject *menu = nullptr;
  // A menu is a popup and not a visual child, so it is sought in the object tree, and by class
  // name, which needs no private Qt header.
  for (QObject *child : button->findChildren<QObject *>())
    if (child->inherits("QQuickMenu"))
      menu = child;
  ASSERT_TRUE(menu);
  // "None" and the separator only, until it opens.
  EXPECT_EQ(menu->property("count").toInt(), 2);

  const auto open = [&] {
    // The events are sent to the window, so the position is given in scene coordinates.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The last button argument tells what is still held after the event: the left button on
      // press, none on release.
      QMouseEvent event(type, centre, centre, window->mapToGlobal(centre), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(window, &event);
    }
    return test::spinUntil([&] { return menu->property("opened").toBool(); });
  };
  const auto rowTexts = [&] {
    QStringList texts;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
      QQuickItem *row = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
      // The separator has no text property and so yields an empty string, which is the second
      // entry of the expected list.
      texts << (row ? row->property("text").toString() : QString());
    }
    return texts;
  };
  // Rows 0 and 1 are "None" and the separator, so category n stands in row n + 2.
  QStringList expected{QStringLiteral("None"), QString()};
  for (const Category &category : categories)
    expected << category.name;

  ASSERT_TRUE(open());
  EXPECT_EQ(rowTexts(), expected);
  QQuickItem *chosen = nullptr;
  // Row 3 is categories[1], the one the wait below looks for in the store.
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, chosen), Q_ARG(int, 3));
  ASSERT_TRUE(chosen);
  QMetaObject::invokeMethod(chosen, "triggered"); // as a click or Return on the row does
  ASSERT_TRUE(test::spinUntil([&] {
    const QList<ScreenshotItem> items = hub.items({id});
    return !items.isEmpty() && items.first().categoryID == categories[1].id;
  }));
  // The menu must be closed before it is opened again, or the next wait for "opened" would be met
  // by the first opening.
  ASSERT_TRUE(test::spinUntil([&] { return !menu->property("opened").toBool(); }));

  // The inspector shows the item again as filed; the menu, opened from the keyboard this time
  // (Space on the control's focus stop), keeps its rows, each once.
  QQuickItem *control = nullptr;
  // The engine adds a suffix to the class name of a type written in QML, so only its beginning can
  // be compared.
  for (QQuickItem *child : button->childItems())
    if (QByteArray(child->metaObject()->className()).startsWith("KeyControl"))
      control = child;
  ASSERT_TRUE(control);
  control->forceActiveFocus(Qt::TabFocusReason);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // Sent to the window, which passes the key to the item with focus, so this also shows that the
  // control really took the focus.
  QCoreApplication::sendEvent(window, &space);
  ASSERT_TRUE(test::spinUntil([&] { return menu->property("opened").toBool(); }));
  // Equal to the first list, so a second opening has neither added the categories again nor lost
  // any.
  EXPECT_EQ(rowTexts(), expected);

  root.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  test::spinFor(100);
}

} // namespace
