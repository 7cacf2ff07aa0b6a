#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// The items the user selected, in the order they were picked so the primary item after a
// removal is defined, and selection mode, where a click adds to the selection. Part of
// AppModel (AppModel.itemSelection in QML); items are named by id.
class ItemSelection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("part of AppModel")
  Q_PROPERTY(QStringList selectedIDs READ selectedIDsText NOTIFY selectedIDsChanged)
  Q_PROPERTY(QString primarySelectedID READ primarySelectedIDText NOTIFY selectedIDsChanged)
  Q_PROPERTY(
      bool selectionMode READ selectionMode WRITE setSelectionMode NOTIFY selectionModeChanged)

public:
  using QObject::QObject;

  QList<QUuid> selectedIDs() const { return selectedIDs_; }
  bool isSelected(const QUuid &id) const { return selectedIDs_.contains(id); }
  std::optional<QUuid> primarySelectedID() const { return primarySelectedID_; }
  QStringList selectedIDsText() const;
  QString primarySelectedIDText() const;
  void select(const QUuid &id, bool toggle);
  Q_INVOKABLE void select(const QString &id, bool toggle);
  Q_INVOKABLE void clearSelection();
  // Replaces the selected ids (duplicates dropped); the primary item is left as it was.
  void setSelectedIDs(const QList<QUuid> &ids);
  // Replaces the selected ids and the primary item together.
  void setSelectedIDs(const QList<QUuid> &ids, const std::optional<QUuid> &primary);
  // Ctrl plays the part of the Command key: a Ctrl-click always toggles.
  void handleCardClick(const QUuid &id, Qt::KeyboardModifiers modifiers);
  Q_INVOKABLE void handleCardClick(const QString &id, int modifiers);
  // Keeps only the selected ids that are still listed (after a section or search change).
  void retainSelection(const QSet<QUuid> &listed);

  bool selectionMode() const { return selectionMode_; }
  void setSelectionMode(bool on);

signals:
  void selectedIDsChanged();
  void selectionModeChanged();

private:
  QList<QUuid> selectedIDs_;
  std::optional<QUuid> primarySelectedID_;
  bool selectionMode_ = false;
};

} // namespace quorvane
