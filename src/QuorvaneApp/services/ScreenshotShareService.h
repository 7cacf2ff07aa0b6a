#pragma once

#include "LibraryKit/ShareResolver.h"
#include "Platform/DesktopShare.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QThreadPool>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// Turns a selection of items into files other applications can receive and hands them to what
// the desktop offers (clipboard, mail, "open with", file manager, a folder of copies). The
// picker is a menu the views draw from `currentPicker()`. Files are staged only once a target
// is chosen, off the main thread; the library's own managed files are never handed out.
class ScreenshotShareService : public QObject {
  Q_OBJECT

public:
  enum class Target { copy, email, openWith, showInFileManager, saveCopies };
  struct TargetInfo {
    Target target;
    QString title;
    QString symbol;
    bool operator==(const TargetInfo &) const = default;
  };
  struct MenuServices {
    QList<TargetInfo> services;
    QList<ShareResolver::Candidate> candidates; // the ones that have a file, in order
    int missing = 0;
  };
  struct Picker {
    QList<TargetInfo> targets;
    QList<ShareResolver::Candidate> candidates;
    int missing = 0;
    QRectF anchor; // in the window's content coordinates, top-left origin
    Qt::Edge edge = Qt::TopEdge;
  };

  static QString kNotFoundOne() { return tr("This screenshot could not be found."); }
  static QString kNotFoundMany() { return tr("None of the selected screenshots could be found."); }
  static QString kPartlyMissing() {
    return tr("Some selected screenshots couldn't be found and were left out.");
  }
  static QString kNoServices() { return tr("No sharing services are currently available."); }
  static QString kFailed() { return tr("Sharing didn\u2019t finish. Please try again."); }

  // libraryRoot: files inside it are never handed to another application.
  ScreenshotShareService(QString libraryRoot, std::unique_ptr<DesktopShare> desktop = nullptr,
                         QString stagingDir = ShareResolver::defaultStagingDir(),
                         QObject *parent = nullptr);
  ~ScreenshotShareService() override;

  std::function<void(const QString &)> onMessage;

  // Checks the candidates and opens the picker anchored in `window`; reports and returns false
  // when nothing can be shared or there is no window to show it in.
  bool presentPicker(const QList<ShareResolver::Candidate> &candidates, QWindow *window,
                     const QRectF &globalRect, Qt::Edge preferredEdge);
  const std::optional<Picker> &currentPicker() const { return currentPicker_; }

  // The picker's answer: a target (with the folder for "Save Copies To…"), or none when the
  // user dismissed it. Resolves to true when the target took the files.
  QFuture<bool> choose(std::optional<Target> target, const QString &destinationFolder = {});

  // The targets for a "Share" submenu; reports nothing.
  MenuServices menuServices(const QList<ShareResolver::Candidate> &candidates) const;
  // Shares through one target directly. Resolves to true only when the target took the
  // files (for mail: a composer opened with them); the desktop is asked off the main thread.
  QFuture<bool> perform(Target target, const QList<ShareResolver::Candidate> &candidates,
                        int partialMissing, const QString &destinationFolder = {});

  // The picker's anchor: for a zero rectangle a 2×2 point centred horizontally whose lower
  // edge is 40 points below the top, else the control's frame (at least 1×1).
  static QRectF anchorRect(const QSizeF &contentSize, const QRectF &globalRect);
  static QList<TargetInfo> targetsFor(const QList<ShareResolver::Candidate> &candidates);
  static QString targetTitle(Target target);

signals:
  void pickerChanged();

private:
  struct Staged {
    QList<QUrl> urls;
    int missing = 0;
    std::optional<QImage> image;
  };
  ShareResolver::Candidate checked(ShareResolver::Candidate candidate) const;
  bool available(const ShareResolver::Candidate &candidate) const;
  bool insideLibrary(const QUrl &url) const;
  void report(const QString &message);
  bool reportIfEmpty(int available, int total);
  // Runs on desktopCalls_ for every target but the clipboard.
  bool deliver(Target target, const Staged &staged, const QString &destinationFolder) const;

  QString libraryRoot_;
  std::unique_ptr<DesktopShare> desktop_;
  ShareResolver resolver_;
  std::optional<Picker> currentPicker_;
  // Last, so it is gone (its calls finished) before the desktop they use.
  QThreadPool desktopCalls_;
};

} // namespace quorvane
