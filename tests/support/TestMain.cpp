// Shared main for every GoogleTest executable: a Qt application object on the offscreen
// platform (unless the suite runs under a real X server) and a private HOME for the process.
#include "TempHome.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

int main(int argc, char **argv) {
  ::testing::InitGoogleMock(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings written by code under test go to the private config folder.
  QCoreApplication::setOrganizationName("Quorvane");
  QCoreApplication::setApplicationName("Quorvane");
  quorvane::test::TempHome processHome; // nothing escapes to the real home, even outside fixtures
  QGuiApplication app(argc, argv);
  // The English plural forms ("1 screenshot"), as the application loads them.
  QTranslator englishPlurals;
  if (englishPlurals.load(QStringLiteral("quorvane_en"),
                          QStringLiteral(QUORVANE_BUILD_TRANSLATIONS)))
    QCoreApplication::installTranslator(&englishPlurals);
  return RUN_ALL_TESTS();
}
