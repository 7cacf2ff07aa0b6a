#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;

// The "Share" submenu of the item context menu: the targets that can take the items' files,
// built from a readability check only (files are staged once a target is chosen).
class ShareMenu {
public:
  using FolderChooser = std::function<QFuture<std::optional<QString>>()>;

  static QString kTitle() { return QCoreApplication::translate("ShareMenu", "Share"); }

  // {key "share", label "Share", children [{id, name, symbol}]}; with nothing shareable the
  // entry carries enabled false and no children, and nothing is reported.
  static QVariantMap entry(AppServices &services, const QList<QUuid> &targets);
  // Shares the items through the target with that id; "Save Copies To…" asks for the folder
  // first and does nothing when the user cancels.
  static void perform(AppServices &services, const QList<QUuid> &targets, int target,
                      const FolderChooser &chooseFolder = systemFolderChooser());

  // The desktop's folder dialog, where the process has one.
  static FolderChooser systemFolderChooser();
};

} // namespace quorvane
