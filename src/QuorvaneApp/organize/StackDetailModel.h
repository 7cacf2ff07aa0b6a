#pragma once

#include "QuorvaneApp/organize/FilteredItemsModel.h"
#include "QuorvaneApp/organize/StoreQuery.h"
#include "QuorvaneApp/state/AppWiring.h"

#include "PersistenceKit/ScreenshotStack.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// One stack as its detail screen shows it, read again after every store change, and what the
// screen does with it: rename, combine its members' Markdown, copy or export that text, and
// dissolve it.
class StackDetailModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString stackId READ stackId WRITE setStackId NOTIFY stackIdChanged)
  Q_PROPERTY(bool exists READ exists NOTIFY stackChanged)
  Q_PROPERTY(QString title READ title NOTIFY stackChanged)
  Q_PROPERTY(bool combined READ combined NOTIFY stackChanged)
  Q_PROPERTY(QString combinedText READ combinedText NOTIFY stackChanged)
  Q_PROPERTY(QString combineLabel READ combineLabel NOTIFY stackChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY stackChanged)
  Q_PROPERTY(quorvane::FilteredItemsModel *members READ members CONSTANT)

public:
  explicit StackDetailModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  QString stackId() const { return stackId_; }
  void setStackId(const QString &id);
  bool exists() const { return shown_.stack.has_value(); }
  QString title() const { return shown_.stack ? shown_.stack->title : QString(); }
  bool combined() const { return shown_.stack && shown_.stack->combinedMarkdown.has_value(); }
  QString combinedText() const {
    return shown_.stack ? shown_.stack->combinedMarkdown.value_or(QString()) : QString();
  }
  QString combineLabel() const;
  QString countText() const;
  FilteredItemsModel *members() const { return members_; }

  // Stores the typed title without surrounding spaces and tabs, unless that is empty or the
  // stored title already. True when the store took it at once; refused, the banner says why
  // (while another program holds the store, later).
  Q_INVOKABLE bool commitRename(const QString &typed);
  Q_INVOKABLE void combine();
  Q_INVOKABLE void copy();
  Q_INVOKABLE void exportMarkdown();
  // Releases the members and deletes the stack.
  Q_INVOKABLE void dissolve();

public slots:
  void reload();

signals:
  void stackIdChanged();
  void stackChanged();

private:
  // What the screen shows of the stack; no stack when it is not in the store.
  struct Shown {
    std::optional<ScreenshotStack> stack;
    std::int64_t memberCount = 0;
    bool operator==(const Shown &) const = default;
  };

  void rewire();
  std::optional<QUuid> id() const;

  QString stackId_;
  Shown shown_;
  FilteredItemsModel *members_;
  StoreQuery<Shown> query_;
  AppWiring wiring_{[this] { rewire(); }};
};

} // namespace quorvane
