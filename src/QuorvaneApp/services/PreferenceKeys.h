#pragma once

#include <QString>

namespace quorvane::PreferenceKeys {

// The user's preferences kept in QSettings, each key named once.
inline const QString onboardingCompleted = QStringLiteral("onboardingCompleted");
inline const QString windowLayout = QStringLiteral("windowLayout");
inline const QString showMenuBarIcon = QStringLiteral("showMenuBarIcon");
inline const QString screenshotDirectoryLastScan = QStringLiteral("screenshotDirectoryLastScan");
inline const QString offeredScreenshotRedirect = QStringLiteral("offeredScreenshotRedirect");

} // namespace quorvane::PreferenceKeys
