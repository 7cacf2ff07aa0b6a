#pragma once

#include "QuorvaneApp/state/AppWiring.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

class ImportCoordinator;

// The first-run tour: seven steps, the import of what the user already has, pointing the
// screenshot tool at the library's folder, and a test capture. Each showing starts afresh.
class OnboardingState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int step READ step NOTIFY stepChanged)
  Q_PROPERTY(int stepCount READ stepCount CONSTANT)
  Q_PROPERTY(QString mainButtonTitle READ mainButtonTitle NOTIFY stepChanged)
  Q_PROPERTY(bool hasImporter READ hasImporter CONSTANT)
  Q_PROPERTY(QString watchedPathText READ watchedPathText NOTIFY watchedPathChanged)
  Q_PROPERTY(
      bool importExisting READ importExisting WRITE setImportExisting NOTIFY importExistingChanged)
  Q_PROPERTY(
      bool destinationIsLibraryFolder READ destinationIsLibraryFolder NOTIFY destinationChanged)
  Q_PROPERTY(bool canRedirect READ canRedirect NOTIFY destinationChanged)
  Q_PROPERTY(bool redirectPending READ redirectPending NOTIFY destinationChanged)
  Q_PROPERTY(bool captureDetected READ captureDetected NOTIFY captureDetectedChanged)
  Q_PROPERTY(QString importExistingText READ importExistingText NOTIFY watchedPathChanged)
  Q_PROPERTY(QString importExistingNote READ importExistingNote NOTIFY watchedPathChanged)
  Q_PROPERTY(QString destinationText READ destinationText NOTIFY destinationChanged)
  Q_PROPERTY(QString otherFoldersText READ otherFoldersText NOTIFY destinationChanged)
  Q_PROPERTY(QString finishText READ finishText NOTIFY finishTextChanged)

public:
  static constexpr int stepCountValue = 7;
  static constexpr int testCaptureStep = 5;

  // The importer is the application's unless a test gives one (or none).
  explicit OnboardingState(QObject *parent = nullptr);
  OnboardingState(ImportCoordinator *importer, QObject *parent = nullptr);

  AppWiring &wiring() { return wiring_; }

  int step() const { return step_; }
  int stepCount() const { return stepCountValue; }
  QString mainButtonTitle() const;
  bool hasImporter() const { return importer_ != nullptr; }
  QString watchedPathText() const;
  bool importExisting() const { return importExisting_; }
  void setImportExisting(bool on);
  // The label "Screenshots save into the … folder" is shown: the tool already saves there, or
  // a redirect said it now does.
  bool destinationIsLibraryFolder() const { return destinationIsLibrary_; }
  // The button is offered: the desktop's tool has a setting to point, and it is not there yet.
  bool canRedirect() const;
  bool redirectPending() const { return redirectPending_; }
  bool captureDetected() const { return captureDetected_; }
  // The first-run import's switch names the folders it reads, and says where their files go.
  QString importExistingText() const;
  QString importExistingNote() const;
  // Which tools save into the library's folder ("Flameshot saves screenshots into …"), and
  // the folders other tools still save into, which stay watched.
  QString destinationText() const;
  QString otherFoldersText() const;
  // The closing words, true to what the library holds by now.
  QString finishText() const;

  // The main button (Continue / Start Using …, also Return).
  Q_INVOKABLE void advance();
  Q_INVOKABLE void back();
  Q_INVOKABLE void chooseFolder();
  Q_INVOKABLE void redirectScreenshots();

  // The home folder as "~".
  static QString abbreviatedPath(const QString &path);

signals:
  void stepChanged();
  void watchedPathChanged();
  void importExistingChanged();
  void destinationChanged();
  void captureDetectedChanged();
  void finishTextChanged();

private:
  void rewire() {}
  void setStep(int step);
  void countChanged();
  qint64 importCount() const;

  AppWiring wiring_;
  QPointer<ImportCoordinator> importer_;
  int step_ = 0;
  bool importExisting_ = false;
  bool destinationIsLibrary_ = false;
  bool redirectPending_ = false;
  qint64 captureBaseline_ = 0;
  bool captureDetected_ = false;
};

} // namespace quorvane
