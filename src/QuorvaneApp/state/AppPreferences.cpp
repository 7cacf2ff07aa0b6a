/*
 * Reads the preference from QSettings once, at construction, and answers from memory afterwards.
 */
#include "QuorvaneApp/state/AppPreferences.h"

#include "QuorvaneApp/services/PreferenceKeys.h"

#include <QSettings>

namespace quorvane {

AppPreferences::AppPreferences(QObject *parent)
    : QObject(parent),
      showMenuBarIcon_(QSettings().value(PreferenceKeys::showMenuBarIcon, true).toBool()) {}

void AppPreferences::setShowMenuBarIcon(bool show) {
  if (showMenuBarIcon_ == show)
    return;
  showMenuBarIcon_ = show;
  // Saved before the signal, so a slot that reads QSettings itself finds the new value.
  QSettings().setValue(PreferenceKeys::showMenuBarIcon, show);
  emit showMenuBarIconChanged();
}

} // namespace quorvane
