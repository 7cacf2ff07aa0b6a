#pragma once

#include "PersistenceKit/ScreenshotItem.h"
#include "PersistenceKit/ScreenshotStack.h"
#include "QuorvaneCore/ModelValues.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;
class Banner;
class PersistenceStack;
class ScreenshotRepository;
class SearchIndexUpkeep;
class StackRepository;
class UserWrites;

// The Markdown of items, their recognised text, manual stacks and a stack's combined Markdown:
// made, edited, copied and exported. A failure the user asked about is told in the banner.
// Main thread only.
class MarkdownActions : public QObject {
  Q_OBJECT

public:
  static constexpr int combinedOverlapLines = 40;

  MarkdownActions(AppServices &hub, Banner &banner, SearchIndexUpkeep &index, UserWrites &writes,
                  QObject *parent = nullptr);

  // Chooses where an export goes; tests and the views answer it. A cancelled choice is none.
  std::function<QFuture<std::optional<QString>>(const QString &suggestedName)> chooseSaveLocation;

  static std::optional<QString> effectiveMarkdown(const ScreenshotItem &item);
  static QString exportFilename(const ScreenshotItem &item);
  static QString stackExportFilename(const ScreenshotStack &stack);
  static QString manualStackTitle(const QDateTime &earliestCapture);
  void autoGenerateMarkdownIfEnabled(const QUuid &id);
  // True when Markdown was made; the store may take it later, while another program holds it.
  bool generateMarkdown(const QUuid &id, MarkdownMode mode);
  void copyMarkdown(const QUuid &id);
  void copyText(const QUuid &id);
  // `done` tells whether the text was stored (on a busy store later); the reason of a failure
  // goes to the banner.
  void saveUserMarkdown(const QUuid &id, const QString &text,
                        std::function<void(bool saved)> done = {});
  void revertUserMarkdown(const QUuid &id);
  QFuture<bool> exportMarkdown(const QUuid &id); // true when a file was written
  // False, and nothing asked, for fewer than two items. Else the stack is made (on a busy store
  // later) and `done` gets it, or none when the store refused it (its reason goes to the
  // banner).
  using StackDone = std::function<void(const std::optional<ScreenshotStack> &)>;
  bool createManualStack(const QList<QUuid> &ids, StackDone done = {});
  std::optional<QString> generateCombinedMarkdown(const QUuid &stackID);
  void copyCombinedMarkdown(const QUuid &stackID);
  QFuture<bool> exportCombinedMarkdown(const QUuid &stackID);
  Banner &banner() { return *banner_; }

private:
  // Makes the item's Markdown from its text and has the user writes store it (a busy store
  // takes it later); the text made, none when there was no text or the store refused it. A
  // failure is told in the banner when the user asked, else only logged.
  std::optional<QString> makeMarkdown(const QUuid &id, MarkdownMode mode, bool userAsked);
  std::optional<QString> combinedText(const QUuid &stackID);
  QFuture<bool> exportText(const QString &suggestedName,
                           std::function<std::optional<QString>()> text);
  QList<ScreenshotItem> items(const QList<QUuid> &ids) const;
  void reindexSoon(const ScreenshotItem &item);
  std::optional<QString> categoryName(const std::optional<QUuid> &categoryID) const;

  AppServices &hub_;
  Banner *banner_;
  SearchIndexUpkeep *index_;
  UserWrites *writes_;
  PersistenceStack &stack_;
  ScreenshotRepository *screenshots_;
  StackRepository *stacks_;
};

} // namespace quorvane
