#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class FolderWatching;
class ImportStatus;
class PersistenceStack;
class ScreenshotLocationSource;
class SettingsRepository;
class UserWrites;

// Adding folders to watch: the folder questions (the screenshot folder to watch, access to it,
// where a missing folder went) and storing the folder chosen, after which watching restarts.
// The folder is stored through the user's writes: a busy store holds up the restart, not the
// window.
class WatchedFolderChoice : public QObject {
  Q_OBJECT

public:
  // A folder question; a cancelled choice is none.
  struct Request {
    QString initialDirectory;
    QString message; // what the folder is for, shown in the dialog
    QString prompt;  // the accept button
    QString title;   // the dialog's title: a few words; the message when empty
  };
  using Chooser = std::function<QFuture<std::optional<QString>>(const Request &)>;

  struct Parts {
    PersistenceStack &stack;
    SettingsRepository &settings;
    UserWrites &writes;
    FolderWatching &folders;
    ImportStatus &status;
    std::shared_ptr<ScreenshotLocationSource> location;
    Chooser choose;                // answers the questions; without one nothing is asked
    std::function<void()> restart; // restarts watching after a change
  };

  explicit WatchedFolderChoice(Parts parts, QObject *parent = nullptr);

  void chooseFolderInteractively();
  void authorizeScreenshotFolder();
  // Stores the folder (files already in it are not imported) and restarts watching.
  void addWatchedFolder(const QString &path);
  // Watched folders that could not be found at the last start of watching (moved, renamed or
  // deleted): they are not watched until chosen again.
  QStringList missingFolderPaths() const;
  // Asks where the missing folder at `index` of missingFolderPaths went and watches it there.
  void chooseMissingFolderAgain(int index);

  static Request chooseFolderRequest(const QString &initialDirectory);
  static Request authorizeFolderRequest(const QString &initialDirectory);

private:
  void askForFolder(const Request &request);
  // Stores the change, then restarts watching and names the folder; a failure is logged with
  // `failedLog` and told in the event line.
  void store(std::function<void()> write, const QString &path, const char *failedLog);

  Parts parts_;
};

} // namespace quorvane
