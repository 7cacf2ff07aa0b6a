#pragma once

#include "QuorvaneApp/services/AppServices.h"
#include "QuorvaneApp/state/AppModel.h"
#include "QuorvaneApp/state/AppWiring.h"
#include "QuorvaneApp/state/SidebarItem.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <cstdint>
#include <optional>
#include <utility>

namespace quorvane {

// What the top bar of the full window shows and does: the title chip with its count of new
// inbox items, the quick links, Select/Done, the grid/list switch, docking, the inspector
// toggle and Record/Stop.
class TopBarState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title NOTIFY stateChanged)
  Q_PROPERTY(QString newItemsText READ newItemsText NOTIFY stateChanged)
  Q_PROPERTY(QVariantList quickLinks READ quickLinks NOTIFY stateChanged)
  // The quick links are fixed: views make one control per link and read its values from
  // `quickLinks`, so a link keeps the keyboard focus while the highlight moves.
  Q_PROPERTY(int quickLinkCount READ quickLinkCount CONSTANT)
  Q_PROPERTY(QString selectLabel READ selectLabel NOTIFY stateChanged)
  Q_PROPERTY(QString viewModeSymbol READ viewModeSymbol NOTIFY stateChanged)
  Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
  Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY stateChanged)
  Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY stateChanged)

public:
  struct QuickLink {
    QString title;
    SidebarItem destination;
  };

  explicit TopBarState(QObject *parent = nullptr);

  static const QList<QuickLink> &quickLinkTable();
  // The section's title; "Inbox" when nothing is selected.
  static QString titleFor(const std::optional<SidebarItem> &selection);
  // Unlike the rail: nothing is highlighted without a selection, and Projects only for the
  // overview.
  static bool isQuickLinkActive(const std::optional<SidebarItem> &selection,
                                const SidebarItem &destination);
  // "3 NEW"; empty when there is nothing new.
  static QString newItemsTextFor(int inboxCount);
  static QString selectLabelFor(bool selectionMode) {
    return selectionMode ? tr("Done") : tr("Select");
  }
  AppWiring &wiring() { return wiring_; }

  QString title() const;
  QString newItemsText() const { return newItemsTextFor(inboxCount_); }
  QVariantList quickLinks() const;
  static int quickLinkCount() { return int(quickLinkTable().size()); }
  QString selectLabel() const;
  QString viewModeSymbol() const;
  bool recording() const;
  QString recordLabel() const { return recording() ? tr("Stop") : tr("Record"); }
  QString recordSymbol() const {
    return recording() ? QStringLiteral("stop.fill") : QStringLiteral("record.circle");
  }

  Q_INVOKABLE void openQuickLink(int index);
  Q_INVOKABLE void pressSelect();
  Q_INVOKABLE void toggleViewMode();
  Q_INVOKABLE void dock();
  Q_INVOKABLE void toggleInspector();
  Q_INVOKABLE void toggleRecording();
  Q_INVOKABLE void refresh();
  // On a change notice: counts again only when something was written since the last count.
  void refreshIfWritten();

signals:
  void stateChanged();

private:
  void rewire();

  int inboxCount_ = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> countedStamp_;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
