#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace quorvane {

class InspectorDetails;

// Filing the item the inspector shows: its category, projects, tags and notes. The section
// redraws from the inspector's details once the store has the change.
//
// Every action names its item; one aimed at an item the inspector no longer shows does
// nothing, so text typed for one item never lands on another.
class ItemOrganization : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quorvane::InspectorDetails *inspector READ inspector WRITE setInspector NOTIFY
                 inspectorChanged)

public:
  explicit ItemOrganization(QObject *parent = nullptr);

  InspectorDetails *inspector() const { return inspector_; }
  void setInspector(InspectorDetails *inspector);

  // An empty category id clears the category.
  Q_INVOKABLE void assignCategory(const QString &id, const QString &categoryId);
  Q_INVOKABLE void toggleProject(const QString &id, const QString &projectId);
  Q_INVOKABLE void removeTag(const QString &id, const QString &name);
  // A failed change says so in the message banner. True when the field is to be emptied (its
  // trimmed text was not blank, its item is still shown and the store took it).
  Q_INVOKABLE bool submitTag(const QString &id, const QString &text);
  Q_INVOKABLE bool submitNote(const QString &id, const QString &text);
  Q_INVOKABLE void deleteNote(const QString &id, const QString &noteId);

  // The tag grid's equal columns for a width.
  Q_INVOKABLE int tagColumns(qreal width) const;
  Q_INVOKABLE qreal tagColumnWidth(qreal width, int columns) const;

signals:
  void inspectorChanged();

private:
  std::optional<QUuid> target(const QString &id) const;
  void reindex(const QUuid &id);
  // The sentence has a %1 for the reason.
  void fail(const QString &sentence, const std::exception &error) const;

  QPointer<InspectorDetails> inspector_;
};

} // namespace quorvane
