#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvane {

// What this desktop offers for handing files to other applications. Each call returns false
// when the desktop refused; none of them runs a shell. Calls may wait seconds for the desktop's
// answer, so callers make them off the main thread (the clipboard excepted: it belongs there).
class DesktopShare {
public:
  virtual ~DesktopShare() = default;
  // The files as text/uri-list and x-special/gnome-copied-files, plus the image when given.
  virtual bool copyToClipboard(const QList<QUrl> &files, const std::optional<QImage> &image) = 0;
  // A new message in the user's mail program with the files attached; true only once a mail
  // program took them.
  virtual bool composeEmail(const QList<QUrl> &files) = 0;
  // The desktop's "open with" chooser for one file.
  virtual bool openWith(const QUrl &file) = 0;
  // The file manager with the files selected.
  virtual bool showInFileManager(const QList<QUrl> &files) = 0;
};

// The freedesktop portals and D-Bus services, with xdg-email and xdg-open as fallbacks.
class SystemDesktopShare : public DesktopShare {
public:
  struct Timeouts {
    int call = 5000;    // ms for a D-Bus call to return, or a command to start
    int answer = 20000; // ms for the mail portal's answer, or xdg-email's exit
  };
  explicit SystemDesktopShare(Timeouts timeouts);
  SystemDesktopShare() : SystemDesktopShare(Timeouts{}) {}

  bool copyToClipboard(const QList<QUrl> &files, const std::optional<QImage> &image) override;
  bool composeEmail(const QList<QUrl> &files) override;
  bool openWith(const QUrl &file) override;
  bool showInFileManager(const QList<QUrl> &files) override;

private:
  // The mail portal's answer: none when there is no portal to ask.
  std::optional<bool> portalComposeEmail(const QList<QUrl> &files) const;

  Timeouts timeouts_;
};

} // namespace quorvane
