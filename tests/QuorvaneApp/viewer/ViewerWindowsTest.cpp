#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(ViewerWindows, OneWindowPerItemAndReopeningRaisesIt) {
  QList<QUuid> made;
  ViewerWindows viewers([&made](const QUuid &id) {
    made.append(id);
    return new QWindow();
  });
  const QUuid first = QUuid::createUuid();
  const QUuid second = QUuid::createUuid();

  QWindow *window = viewers.open(first);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(viewers.open(first), window);
  // The id in lower case from QML is the same item.
  viewers.open(uuidString(first).toLower());
  EXPECT_EQ(made, QList<QUuid>({first}));
  EXPECT_EQ(viewers.count(), 1);

  viewers.open(second);
  EXPECT_EQ(viewers.count(), 2);
  viewers.open(QStringLiteral("not an id"));
  EXPECT_EQ(viewers.count(), 2);

  // A closed viewer is forgotten; opening its item again makes a new window.
  window->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(viewers.count(), 1);
  EXPECT_NE(viewers.open(first), nullptr);
  EXPECT_EQ(made.size(), 3);
}

// A closed viewer's movie or picture freed its memory into the allocator's arenas: the memory
// is handed back once the window is gone, not while it is only hidden.
TEST(ViewerWindows, AClosedWindowGoneHandsItsMemoryBack) {
  ViewerWindows viewers([](const QUuid &) { return new QWindow(); });
  int released = 0;
  viewers.onWindowGone = [&released] { ++released; };
  QPointer<QWindow> window = viewers.open(QUuid::createUuid());
  ASSERT_TRUE(window);
  window->close();
  EXPECT_EQ(released, 0) << "the window still exists";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
  EXPECT_EQ(released, 1);
}

} // namespace
} // namespace quorvane::test
