/*
 * Checks that the menu bar icon preference starts on, signals a change but not a repeated value,
 * and is written to QSettings, where a second AppPreferences finds it.
 */
#include "QuorvaneApp/state/AppPreferences.h"
#include "QuorvaneApp/services/PreferenceKeys.h"

#include "TempHome.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

class AppPreferencesTest : public QuorvaneTest {
protected:
  // Settings outlast the object that wrote them, so a stored false would hide the default the test
  // begins with.
  void SetUp() override { QSettings().clear(); }
};

TEST_F(AppPreferencesTest, MenuBarIconIsOnUntilTurnedOffAndTheChangeIsHeard) {
  AppPreferences preferences;
  EXPECT_TRUE(preferences.showMenuBarIcon());
  QSignalSpy changed(&preferences, &AppPreferences::showMenuBarIconChanged);

  preferences.setShowMenuBarIcon(false);
  preferences.setShowMenuBarIcon(false); // no change, no signal
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(QSettings().value(PreferenceKeys::showMenuBarIcon).toBool());
  EXPECT_FALSE(AppPreferences().showMenuBarIcon());

  preferences.setShowMenuBarIcon(true);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(AppPreferences().showMenuBarIcon());
}

} // namespace
} // namespace quorvane::test
