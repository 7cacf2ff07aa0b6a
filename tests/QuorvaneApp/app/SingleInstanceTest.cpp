/*
 * Checks that when two SingleInstance objects share a name, the second claim fails and signals the
 * first, and that a leftover file of that name does not block a claim.
 */
#include "QuorvaneApp/app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(SingleInstance, SecondLaunchHandsOverToTheFirst) {
  // The random UUID keeps this run from meeting a name claimed by another.
  const QString name =
      QStringLiteral("quorvane-test-") + QUuid::createUuid().toString(QUuid::Id128);
  SingleInstance first(name);
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&activations] { ++activations; });
  ASSERT_TRUE(first.claim());
  EXPECT_TRUE(first.isPrimary());

  SingleInstance second(name);
  EXPECT_FALSE(second.claim());
  EXPECT_FALSE(second.isPrimary());

  QElapsedTimer timer;
  timer.start();
  // Both instances live on this thread, so events must be run here; the time limit turns a lost
  // activation into a failed check, not a hang.
  while (activations == 0 && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, StaleSocketFromACrashedRunIsTakenOver) {
  const QString name =
      QStringLiteral("quorvane-test-") + QUuid::createUuid().toString(QUuid::Id128);
  // A crashed run leaves its socket file behind with nobody listening.
  QFile leftover(QDir::tempPath() + QLatin1Char('/') + name);
  // Opening for writing creates an empty plain file, which stands in for the socket.
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();
  SingleInstance next(name);
  EXPECT_TRUE(next.claim());
  EXPECT_NE(SingleInstance::defaultServerName(), QString());
}

} // namespace
} // namespace quorvane::test
