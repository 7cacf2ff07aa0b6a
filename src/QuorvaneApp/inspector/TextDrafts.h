#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Text typed into one of the inspector's fields (a note, a tag) and not yet stored, one per
// item, kept while other items are shown. It outlives the inspector's details, which are made
// afresh for every item, and the store's answer to a submission that came after them.
class TextDrafts : public QObject {
  Q_OBJECT
  QML_ELEMENT

public:
  explicit TextDrafts(QObject *parent = nullptr);

  Q_INVOKABLE QString draft(const QString &id) const;
  // Empty text drops the item's draft.
  Q_INVOKABLE void setDraft(const QString &id, const QString &text);

  // The store took the submitted text: the draft goes when it is still that text (what was
  // typed after the submission stays), and a field that shows the item empties on settled().
  void settle(const QUuid &id, const QString &submitted);
  // A submission of the item's draft waits for the store; another is not sent meanwhile.
  bool submitting(const QUuid &id) const { return submitting_.contains(id); }
  void setSubmitting(const QUuid &id, bool waiting);

signals:
  void settled(const QString &id);

private:
  QHash<QUuid, QString> drafts_;
  QSet<QUuid> submitting_;
};

} // namespace quorvane
