#pragma once

#include "Platform/ScreenshotDestination.h"
#include "Platform/ScreenshotLocation.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvane {

// Where the installed screenshot tools save, compared with the visible library folder, and the
// offer to point the desktop's tool at that folder. The offer is made at most once
// ("offeredScreenshotRedirect"), only after onboarding, only where the tool has a setting for
// it, only with someone to ask, and only when a tool saves elsewhere; it is asked after start-up
// has returned. The tool's settings file is written and read back off the main thread; the
// result is reported as an event for the status row. Main thread only.
class ScreenshotRedirect : public QObject {
  Q_OBJECT

public:
  // The one-time question whether the screenshot tool should save into the visible folder.
  struct Offer {
    QString messageText;
    QString informativeText;
    QString acceptButton;
    QString declineButton;
  };
  // Answers the offer (true: redirect).
  using Ask = std::function<QFuture<bool>(const Offer &)>;

  ScreenshotRedirect(std::shared_ptr<ScreenshotLocationSource> location,
                     ScreenshotDestination destination, QString visibleRoot, Ask ask,
                     QObject *parent = nullptr);

  static Offer offerText(const QString &toolName, const QString &currentFolderName);

  // Makes the offer if it is due; without an Ask, nothing is offered.
  void offerIfDue();
  // Marks the offer as made and points the tool at the visible folder; the future tells
  // whether the tool's setting now names it.
  QFuture<bool> redirectToVisibleFolder();

  // True when the screenshot tool saves into the visible folder.
  bool savesIntoVisibleFolder() const;
  // True when the desktop's screenshot tool has a setting we can point at the visible folder.
  bool canRedirect() const { return destination_.canRedirect(); }
  QStringList toolsSavingIntoVisibleFolder() const;
  // The tools we can point at the visible folder that do not save there yet.
  QStringList redirectableToolsElsewhere() const;
  // The folders other than the visible one that installed tools save into.
  QStringList otherScreenshotFolders() const;
  QStringList toolsSavingInto(const QString &folder) const;

signals:
  // A one-line event for the status row.
  void event(const QString &text);

private:
  QFuture<bool> redirect(const QString &folder);

  std::shared_ptr<ScreenshotLocationSource> location_;
  ScreenshotDestination destination_;
  QString visibleRoot_;
  Ask ask_;
};

} // namespace quorvane
