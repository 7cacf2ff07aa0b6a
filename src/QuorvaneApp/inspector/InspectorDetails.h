#pragma once

#include "QuorvaneApp/inspector/InspectorItem.h"
#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/ScreenshotItem.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;

// The inspector's view of the primary selection: which item is shown, everything its
// details and sections draw, and the actions on the item itself. Everything is read afresh
// from the store after each change. Filing the item is ItemOrganization's; unsent notes and
// tags are TextDrafts'.
//
// Actions name the item they were meant for; one aimed at an item that is no longer the one
// shown does nothing, so text typed for one item never lands on another.
class InspectorDetails : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString itemId READ itemId NOTIFY itemIdChanged)
  Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemIdChanged)
  Q_PROPERTY(quorvane::InspectorItem details READ details NOTIFY detailsChanged)
  // The category and project menus' rows, told only when they change: the menus build an item
  // for each row, far more than a card click may cost if they did so at every refresh.
  Q_PROPERTY(QVariantList categoryChoices READ categoryChoices NOTIFY categoryChoicesChanged)
  Q_PROPERTY(QVariantList projectChoices READ projectChoices NOTIFY projectChoicesChanged)

public:
  explicit InspectorDetails(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  QString itemId() const;
  bool hasItem() const { return item_.has_value(); }
  const std::optional<ScreenshotItem> &item() const { return item_; }
  const InspectorItem &details() const { return details_; }
  QVariantList categoryChoices() const { return details_.categories; }
  QVariantList projectChoices() const { return details_.projects; }
  // The shown item's id when `id` names it; actions aimed at any other item do nothing.
  std::optional<QUuid> shownItem(const QString &id) const;

  // Facts card values.
  static QString formatDimensions(std::int64_t width, std::int64_t height);
  static QString aiButtonTitle(ProcessingStatus aiStatus);

  // ---- actions (each names its item) ----
  Q_INVOKABLE void toggleArchive(const QString &id);
  Q_INVOKABLE void toggleFavorite(const QString &id);
  Q_INVOKABLE void copyImage(const QString &id);
  Q_INVOKABLE void deleteItem(const QString &id);
  Q_INVOKABLE QVariantMap dragData(const QString &id);

  Q_INVOKABLE void enhance(const QString &id);

  // True only when text was put on the clipboard.
  Q_INVOKABLE bool copyText(const QString &id);
  Q_INVOKABLE void reprocess(const QString &id);

  Q_INVOKABLE void generateMarkdown(const QString &id, int mode);
  Q_INVOKABLE bool copyMarkdown(const QString &id);
  Q_INVOKABLE void exportMarkdown(const QString &id);
  // markdownSaved() once the store has the text (later when the store is busy); the editor
  // stays open otherwise, the banner saying why.
  Q_INVOKABLE void saveUserMarkdown(const QString &id, const QString &text);
  Q_INVOKABLE void revertUserMarkdown(const QString &id);

  Q_INVOKABLE void refresh();

  // Hooks into the AI service and the text-recognition queue; set from the service hub when
  // the wiring gets a new one, replaceable by tests.
  std::function<bool()> aiIsConfigured;
  // Whether a cataloguing run is under way anywhere in the application.
  std::function<bool()> aiBusy;
  std::function<QFuture<void>(const QList<QUuid> &ids, bool interactive)> enhanceWithAI;
  std::function<void(const ScreenshotItem &item)> reprocessText;

signals:
  void itemIdChanged();
  void detailsChanged();
  void categoryChoicesChanged();
  void projectChoicesChanged();
  void markdownSaved(const QString &id);

private:
  void rewire();
  InspectorItem buildDetails(const ScreenshotItem &item) const;
  void installServiceHooks();
  void checkAIConfigured();

  // The hub the hooks were last installed for: a test's own hooks stay until the hub changes.
  QPointer<AppServices> hookedServices_;
  std::optional<ScreenshotItem> item_;
  InspectorItem details_;
  // AI runs started from the inspector, and the error each one ended with, per item.
  QHash<QUuid, int> aiRuns_;
  QHash<QUuid, QString> aiErrors_;
  bool aiConfigured_ = false;
  bool aiCheckInFlight_ = false;
  bool aiCheckAgain_ = false;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
