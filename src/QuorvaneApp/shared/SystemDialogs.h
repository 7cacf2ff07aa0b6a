#pragma once

#include "QuorvaneApp/services/AICataloguing.h"
#include "QuorvaneApp/services/ImportCoordinator.h"

#include <QFuture>

#include <optional>

class QWidget;

namespace quorvane::SystemDialogs {

// True when the process runs a widget application, so message boxes and file dialogs exist.
bool available();

// Gives a dialog the app's control colours now and at every change of appearance: widgets
// otherwise draw with the desktop's palette, light while the app is dark.
void followAppearance(QWidget *dialog);

// The one-time redirect question as a message box; resolves to true for the accept button.
QFuture<bool> askRedirect(const ImportCoordinator::RedirectOffer &offer);

// Whether to send items' text to the AI provider, with a "Don't ask again" check box; closing
// the box without a button declines.
QFuture<AICataloguing::Confirmation> confirmAISend(int count, const QString &providerName);

// A folder dialog; resolves to the chosen folder, or none when cancelled.
QFuture<std::optional<QString>> chooseFolder(const ImportCoordinator::FolderRequest &request);

// Where exports start: the user's documents folder, or the home folder when there is none,
// never the process's working folder.
QString exportFolder();

// A save dialog in the export folder with the suggested file name; resolves to the chosen
// path, or none when cancelled.
QFuture<std::optional<QString>> chooseSaveLocation(const QString &suggestedName);

} // namespace quorvane::SystemDialogs
