#pragma once

#include "QuorvaneApp/services/MonitoringStatus.h"
#include "QuorvaneApp/services/NotImportedFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

class ImportCoordinator;

// What the watch status row at the bottom of the full window draws, read from the import
// coordinator; the row in QML only lays it out. Without a coordinator there is no row.
class WatchStatusModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool present READ present NOTIFY changed)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString newCount READ newCount NOTIFY changed)
  Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
  Q_PROPERTY(QString failedCount READ failedCount NOTIFY changed)
  Q_PROPERTY(QString notImportedHelp READ notImportedHelp NOTIFY changed)

public:
  struct Inputs {
    MonitoringStatus status;
    QStringList watchedPaths;
    qint64 sessionImportCount = 0;
    qint64 sessionDuplicateCount = 0;
    std::optional<QString> lastEvent;
    int failedImportCount = 0;
    QList<NotImportedFile> notImported = {};
  };
  struct Presentation {
    bool active = false;
    QString symbol;
    QString text;                 // the label of the active row, else the row's text
    QString newCount;             // "3 new" on the active row, else empty
    QString helpText;             // tooltip of the active row, else empty
    QString failedCount = {};     // "2 not imported" on any row, else empty
    QString notImportedHelp = {}; // each of those files with its reason, else empty

    bool operator==(const Presentation &) const = default;
  };
  static Presentation present(const Inputs &inputs);

  explicit WatchStatusModel(ImportCoordinator *coordinator, QObject *parent = nullptr);
  ~WatchStatusModel() override;

  bool present() const;
  bool active() const { return current_.active; }
  QString symbol() const { return current_.symbol; }
  QString text() const { return current_.text; }
  QString newCount() const { return current_.newCount; }
  QString helpText() const { return current_.helpText; }
  QString failedCount() const { return current_.failedCount; }
  QString notImportedHelp() const { return current_.notImportedHelp; }
  // Tries the files that were not imported once more.
  Q_INVOKABLE void retryNotImported();

  // The tap on a row other than the active one: resume a paused watch, or ask for the
  // screenshot folder.
  Q_INVOKABLE void activate();

signals:
  void changed();

private:
  void refresh();

  QPointer<ImportCoordinator> coordinator_;
  Presentation current_;
  bool present_ = false;
};

} // namespace quorvane
