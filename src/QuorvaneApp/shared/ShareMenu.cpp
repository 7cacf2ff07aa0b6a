/*
 * Builds the share submenu as a variant map and later carries out the target picked from it. The
 * two steps share no state: the menu hands out each target as a number in text form, and the click
 * brings a number back together with the item ids, from which the candidates are worked out anew.
 * Saving copies takes a detour through an asynchronous folder chooser, while the other targets go
 * to the sharing service at once.
 */
#include "QuorvaneApp/shared/ShareMenu.h"

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/shared/SystemDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QVariantList>

namespace quorvane {

QVariantMap ShareMenu::entry(AppServices &services, const QList<QUuid> &targets) {
  QVariantMap entry{{QStringLiteral("key"), QStringLiteral("share")},
                    {QStringLiteral("label"), kTitle()}};
  ScreenshotShareService *sharing = services.sharing();
  // No sharing service gives an empty list, which ends in the same disabled entry as having
  // nothing to share.
  const auto menu =
      sharing
          ? sharing->menuServices(services.itemActions().shareCandidates(services.items(targets)))
          : ScreenshotShareService::MenuServices{};
  if (menu.services.isEmpty()) {
    entry.insert(QStringLiteral("enabled"), false);
    return entry;
  }
  QVariantList children;
  for (const auto &service : menu.services)
    children.append(QVariantMap{{QStringLiteral("id"), QString::number(int(service.target))},
                                {QStringLiteral("name"), service.title},
                                {QStringLiteral("symbol"), service.symbol}});
  entry.insert(QStringLiteral("children"), children);
  return entry;
}

void ShareMenu::perform(AppServices &services, const QList<QUuid> &targets, int target,
                        const FolderChooser &chooseFolder) {
  ScreenshotShareService *sharing = services.sharing();
  // The id is a plain int, so it must lie between copy and saveCopies before the cast to the enum.
  if (!sharing || target < int(ScreenshotShareService::Target::copy) ||
      target > int(ScreenshotShareService::Target::saveCopies))
    return;
  const auto chosen = static_cast<ScreenshotShareService::Target>(target);
  // Checked again at the click: files may have gone since the menu was built.
  const auto candidates = services.itemActions().shareCandidates(services.items(targets));
  const auto menu = sharing->menuServices(candidates);
  if (menu.candidates.isEmpty()) {
    // Nothing left to share: the service finds that out and says so.
    sharing->perform(chosen, candidates, 0);
    return;
  }
  if (chosen != ScreenshotShareService::Target::saveCopies) {
    sharing->perform(chosen, menu.candidates, menu.missing);
    return;
  }
  if (!chooseFolder)
    return;
  // The call returns while the folder is still being chosen, so the continuation holds its own
  // copy of the menu and a guarded pointer to the service.
  QPointer<ScreenshotShareService> guard(sharing);
  chooseFolder().then(sharing, [guard, menu](const std::optional<QString> &folder) {
    if (guard && folder)
      guard->perform(ScreenshotShareService::Target::saveCopies, menu.candidates, menu.missing,
                     *folder);
  });
}

ShareMenu::FolderChooser ShareMenu::systemFolderChooser() {
  return []() -> QFuture<std::optional<QString>> {
    // An already finished future without a folder makes perform end like a cancelled dialog.
    if (!SystemDialogs::available())
      return QtFuture::makeReadyFuture(std::optional<QString>());
    ImportCoordinator::FolderRequest request;
    request.initialDirectory = QDir::homePath();
    request.title = QCoreApplication::translate("ShareMenu", "Save Copies To");
    request.prompt = QCoreApplication::translate("ShareMenu", "Save");
    return SystemDialogs::chooseFolder(request);
  };
}

} // namespace quorvane
