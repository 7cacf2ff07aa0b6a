#include "QuorvaneApp/viewer/ViewerWindows.h"

#include "QuorvaneCore/Uuid.h"

#include <QCoreApplication>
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

} // namespace
} // namespace quorvane::test
