#pragma once

#include <QString>

namespace quorvane::PreferenceKeys {

// The user's preferences kept in QSettings, each key named once.
inline const QString onboardingCompleted = QStringLiteral("onboardingCompleted");
inline const QString windowLayout = QStringLiteral("windowLayout");
// The full window's frame when it was last left for a docked layout.
inline const QString fullWindowFrame = QStringLiteral("fullWindowFrame");
inline const QString showMenuBarIcon = QStringLiteral("showMenuBarIcon");
inline const QString screenshotDirectoryLastScan = QStringLiteral("screenshotDirectoryLastScan");
// Folders that were screenshot folders, each with the cut-off it had when it stopped being one:
// added again as a watched folder, it imports what arrived in it since.
inline const QString formerScreenshotFolders = QStringLiteral("formerScreenshotFolders");
inline const QString offeredScreenshotRedirect = QStringLiteral("offeredScreenshotRedirect");
// The desktop's consent to share a screen, or a window, for recording (a Wayland portal's
// restore tokens): kept, the desktop does not ask again.
inline const QString recordingScreenConsent = QStringLiteral("recordingScreenConsent");
inline const QString recordingWindowConsent = QStringLiteral("recordingWindowConsent");

} // namespace quorvane::PreferenceKeys
