#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Notes typed but not yet added, one per item, kept while other items are shown. It outlives
// the inspector's details, which are made afresh for every item.
class NoteDrafts : public QObject {
  Q_OBJECT
  QML_ELEMENT

public:
  explicit NoteDrafts(QObject *parent = nullptr);

  Q_INVOKABLE QString draft(const QString &id) const;
  // Empty text drops the item's draft.
  Q_INVOKABLE void setDraft(const QString &id, const QString &text);

private:
  QHash<QUuid, QString> drafts_;
};

} // namespace quorvane
