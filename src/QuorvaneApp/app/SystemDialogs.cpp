/*
 * Shows the question box and the file choosers without blocking and returns each answer as a
 * future. The three asking functions take the same path: start a promise, build a dialog that
 * deletes itself once closed, fulfil the promise from its finished signal, open it and return. The
 * answer arrives through the event loop, so a caller on the GUI thread must continue from the
 * future and not wait on it. A cancelled chooser gives an empty optional, not an error.
 */
#include "QuorvaneApp/app/SystemDialogs.h"

#include "QuorvaneCore/BrandConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

namespace quorvane::SystemDialogs {

// Widgets need a QApplication. The cast gives null for a plain core or GUI application, and also
// before any application object exists.
bool available() {
  return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QFuture<bool> askRedirect(const ImportCoordinator::RedirectOffer &offer) {
  // QPromise can't be copied, so the handler shares ownership of it; the promise then outlives
  // this function until the dialog is gone.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto *box = new QMessageBox(QMessageBox::Question, BrandConfig::productName, offer.messageText);
  box->setInformativeText(offer.informativeText);
  QPushButton *accept = box->addButton(offer.acceptButton, QMessageBox::AcceptRole);
  box->addButton(offer.declineButton, QMessageBox::RejectRole);
  box->setDefaultButton(accept);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Closing the box without a button is a "no".
  QObject::connect(box, &QDialog::finished, box, [box, accept, promise](int) {
    promise->addResult(box->clickedButton() == accept);
    promise->finish();
  });
  box->open();
  return promise->future();
}

QFuture<std::optional<QString>> chooseFolder(const ImportCoordinator::FolderRequest &request) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto *dialog = new QFileDialog(nullptr, request.message, request.initialDirectory);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  // With no prompt the accept button keeps Qt's own label.
  if (!request.prompt.isEmpty())
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
    const QStringList chosen = dialog->selectedFiles();
    // The result code decides, because a cancelled dialog can still report a selected path.
    if (result == QDialog::Accepted && !chosen.isEmpty())
      promise->addResult(std::optional<QString>(chosen.first()));
    else
      promise->addResult(std::optional<QString>());
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

QString exportFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents location may be unset or name a folder that was never created; the home folder
  // stands in for both.
  if (!documents.isEmpty() && QFileInfo(documents).isDir())
    return documents;
  return QDir::homePath();
}

QFuture<std::optional<QString>> chooseSaveLocation(const QString &suggestedName) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  // A dialog given a folder that does not exist opens in the working folder instead.
  const QString folder = exportFolder();
  auto *dialog = new QFileDialog(nullptr, QCoreApplication::translate("SystemDialogs", "Export"),
                                 QDir(folder).filePath(suggestedName));
  dialog->setDirectory(folder);
  dialog->selectFile(suggestedName);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // For "notes.md" the suffix is "md", so a typed name of "report" comes back as "report.md". A
  // name without a suffix is left as typed.
  const QString suffix = QFileInfo(suggestedName).suffix();
  if (!suffix.isEmpty())
    dialog->setDefaultSuffix(suffix);
  if (suffix == QLatin1String("md"))
    dialog->setNameFilter(QCoreApplication::translate("SystemDialogs", "Markdown (*.md)"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty())
      promise->addResult(std::optional<QString>(chosen.first()));
    else
      promise->addResult(std::optional<QString>());
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

} // namespace quorvane::SystemDialogs
