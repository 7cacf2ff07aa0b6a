#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <functional>

namespace quorvane {

class ImportPipeline;
class PersistenceStack;

// Makes again every item whose original in the visible folder grew past the item's content and
// still begins with it (a writer that went on with the file after its import, in its new
// place). The items and their files are read off the main thread; one look at a time.
class FiledOriginalsCheck : public QObject {
  Q_OBJECT

public:
  // `visibleRoot`: the visible library folder; `mayRun`: whether imports may run now;
  // `onRemade`: told each item made again.
  FiledOriginalsCheck(PersistenceStack &stack, ImportPipeline &pipeline, QString visibleRoot,
                      std::function<bool()> mayRun, std::function<void(const QUuid &)> onRemade,
                      QObject *parent = nullptr);

  // Starts a look unless one is running or imports may not run.
  void check();

signals:
  // A look ended, with the items it made again.
  void checked(const QList<QUuid> &redone);

private:
  PersistenceStack &stack_;
  ImportPipeline &pipeline_;
  QString visibleRoot_;
  std::function<bool()> mayRun_;
  std::function<void(const QUuid &)> onRemade_;
  bool checking_ = false;
  QThreadPool pool_;
};

} // namespace quorvane
