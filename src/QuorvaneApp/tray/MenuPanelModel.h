#pragma once

#include "QuorvaneApp/services/ImportCoordinator.h"
#include "QuorvaneApp/state/AppWiring.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// What the tray popover shows: the inbox count, the three newest captures, the watch and record
// rows, and what each row does. Every action first asks the popover to close. Live while open:
// it follows store writes, the folder watching and the recording.
class MenuPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString productName READ productName CONSTANT)
  Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
  Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
  Q_PROPERTY(bool hasImporter READ hasImporter NOTIFY changed)
  Q_PROPERTY(QString watchTitle READ watchTitle NOTIFY changed)
  Q_PROPERTY(QString watchSubtitle READ watchSubtitle NOTIFY changed)
  Q_PROPERTY(QString watchSymbol READ watchSymbol NOTIFY changed)
  Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
  Q_PROPERTY(QString recordHint READ recordHint NOTIFY changed)
  Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY changed)
  Q_PROPERTY(QString openTitle READ openTitle CONSTANT)
  Q_PROPERTY(QString quitTitle READ quitTitle CONSTANT)
  Q_PROPERTY(QString quitHint READ quitHint CONSTANT)
  Q_PROPERTY(int actionBase READ actionBase NOTIFY changed)

public:
  explicit MenuPanelModel(QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }
  void setImporter(ImportCoordinator *importer);

  static QString taglineText(qint64 inboxCount);
  static QString recentSubtitle(const std::optional<QString> &sourceApp, const QDateTime &captured,
                                const QDateTime &now);
  static QString watchLabel(bool paused, bool watching, const QStringList &watchedPaths,
                            qint64 sessionImports);
  static int actionBaseFor(int recentCount, bool hasImporter) {
    return recentCount + (hasImporter ? 1 : 0);
  }

  static QString productName();
  QString tagline() const { return tagline_; }
  QVariantList recent() const { return recent_; }
  bool hasImporter() const { return importer_ != nullptr; }
  QString watchTitle() const;
  QString watchSubtitle() const;
  QString watchSymbol() const;
  bool recording() const;
  QString recordTitle() const;
  QString recordHint() const;
  QString recordSymbol() const;
  static QString openTitle();
  static QString quitTitle();
  static QString quitHint();
  int actionBase() const { return actionBaseFor(int(recent_.size()), hasImporter()); }

  // Re-reads the store (the popover does so when it opens and after every write).
  Q_INVOKABLE void refresh();

  Q_INVOKABLE void openItem(const QString &id);
  Q_INVOKABLE void openMain();
  Q_INVOKABLE void toggleWatching();
  Q_INVOKABLE void toggleRecording();
  Q_INVOKABLE void quit();

signals:
  void changed();
  // The popover closes before any row acts.
  void dismissRequested();

private:
  void rewire();
  void raiseMainWindow();

  AppWiring wiring_;
  QPointer<ImportCoordinator> importer_;
  QList<QMetaObject::Connection> importerConnections_;
  QString tagline_;
  QVariantList recent_;
};

} // namespace quorvane
