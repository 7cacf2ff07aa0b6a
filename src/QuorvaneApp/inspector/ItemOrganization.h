#pragma once

#include "QuorvaneApp/inspector/TextDrafts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppServices;
class InspectorDetails;

// Filing the item the inspector shows: its category, projects, tags and notes. The section
// redraws from the inspector's details once the store has the change.
//
// Every action names its item; one aimed at an item the inspector no longer shows does
// nothing, so text typed for one item never lands on another. Changes go through the user's
// writes: while another program holds the store they wait without holding up the window, and
// the answer may come after this object is gone (another item is shown).
class ItemOrganization : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quorvane::InspectorDetails *inspector READ inspector WRITE setInspector NOTIFY
                 inspectorChanged)
  // What the tag and note fields hold for each item; a submitted text leaves its draft only
  // once the store took it.
  Q_PROPERTY(quorvane::TextDrafts *tagDrafts READ tagDrafts WRITE setTagDrafts NOTIFY draftsChanged)
  Q_PROPERTY(
      quorvane::TextDrafts *noteDrafts READ noteDrafts WRITE setNoteDrafts NOTIFY draftsChanged)

public:
  explicit ItemOrganization(QObject *parent = nullptr);

  InspectorDetails *inspector() const { return inspector_; }
  void setInspector(InspectorDetails *inspector);
  TextDrafts *tagDrafts() const { return tagDrafts_; }
  void setTagDrafts(TextDrafts *drafts);
  TextDrafts *noteDrafts() const { return noteDrafts_; }
  void setNoteDrafts(TextDrafts *drafts);

  // An empty category id clears the category.
  Q_INVOKABLE void assignCategory(const QString &id, const QString &categoryId);
  Q_INVOKABLE void toggleProject(const QString &id, const QString &projectId);
  Q_INVOKABLE void removeTag(const QString &id, const QString &name);
  // Blank text is ignored, as is a second submission while the first waits for the store.
  // Once the store took the text, the item's draft empties (TextDrafts::settled); a failed
  // change says so in the message banner and the text stays.
  Q_INVOKABLE void submitTag(const QString &id, const QString &text);
  Q_INVOKABLE void submitNote(const QString &id, const QString &text);
  Q_INVOKABLE void deleteNote(const QString &id, const QString &noteId);

  // The tag grid's equal columns for a width.
  Q_INVOKABLE int tagColumns(qreal width) const;
  Q_INVOKABLE qreal tagColumnWidth(qreal width, int columns) const;

signals:
  void inspectorChanged();
  void draftsChanged();

private:
  std::optional<QUuid> target(const QString &id) const;
  AppServices *services() const;
  // Stores the change of the item through the user's writes; on success the item is indexed
  // again and `stored` runs, on failure the sentence (with a %1 for the reason) is told.
  void change(const QUuid &id, const QString &sentence, std::function<void()> write,
              std::function<void(bool stored)> answered = {});
  void submit(TextDrafts *drafts, const QString &id, const QString &text, const QString &trimmed,
              const QString &sentence, std::function<void(AppServices &, const QUuid &)> write);

  QPointer<InspectorDetails> inspector_;
  QPointer<TextDrafts> tagDrafts_;
  QPointer<TextDrafts> noteDrafts_;
};

} // namespace quorvane
