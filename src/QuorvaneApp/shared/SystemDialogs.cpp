/*
 * Shows message boxes and file dialogs without blocking and delivers each answer through a future.
 * The functions follow one pattern: start a promise, build a parentless dialog that deletes itself
 * on close, give it the app's palette, and fulfil the promise from the finished signal. The folder
 * and save dialogs differ only in their setup and share the helper that opens them and reads the
 * chosen path. Callers get the future back while the dialog is still on screen.
 */
#include "QuorvaneApp/shared/SystemDialogs.h"

#include "QuorvaneCore/BrandConfig.h"
#include "QuorvaneUI/ControlColors.h"
#include "QuorvaneUI/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace quorvane::SystemDialogs {

bool available() {
  // The cast gives null for a missing application object as well as for one without widget
  // support.
  return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void followAppearance(QWidget *dialog) {
  ui::Theme *theme = ui::Theme::instance();
  const auto apply = [dialog, theme] {
    dialog->setPalette(ui::ControlColors::palette(theme->dark()));
  };
  apply();
  // The dialog is the connection's context, so the connection ends with it and the captured
  // pointer is not used afterwards.
  QObject::connect(theme, &ui::Theme::appearanceChanged, dialog, apply);
}

namespace {

// The message above the dialog's own rows (a dialog drawn by the desktop has no room for it).
void addMessage(QFileDialog *dialog, const QString &message) {
  // Without a grid layout the message is left out and the dialog opens as usual.
  auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
  if (!grid || message.isEmpty())
    return;
  struct Placed {
    QLayoutItem *item;
    int row, column, rows, columns;
  };
  // Positions are noted before any item is taken out, because removal shifts the indices and
  // forgets the cells.
  QList<Placed> placed;
  for (int i = 0; i < grid->count(); ++i) {
    Placed p{grid->itemAt(i), 0, 0, 0, 0};
    grid->getItemPosition(i, &p.row, &p.column, &p.rows, &p.columns);
    placed.append(p);
  }
  const int columns = std::max(1, grid->columnCount());
  // Taking an item hands its ownership to this function until addItem gives it back to the grid.
  while (grid->count() > 0)
    grid->takeAt(0);
  // Everything moves down one row with its spans kept: an item at row 0, column 1 lands at row 1,
  // column 1, which frees row 0 for the label.
  for (const Placed &p : placed)
    grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
  auto *label = new QLabel(message, dialog);
  label->setObjectName(QStringLiteral("folderMessage"));
  // Plain text keeps markup characters in the message from being interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  grid->addWidget(label, 0, 0, 1, columns);
}

// Opens the file dialog without blocking; the future holds the first path chosen, or nothing
// when the dialog is cancelled.
QFuture<std::optional<QString>> openForOnePath(QFileDialog *dialog) {
  // A promise can't be copied, so the handler shares ownership of it and keeps it alive after this
  // function returns.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  followAppearance(dialog);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
    // The selection has to be read here, while the dialog still exists.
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

} // namespace

QFuture<bool> askRedirect(const ImportCoordinator::RedirectOffer &offer) {
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto *box = new QMessageBox(QMessageBox::Question, BrandConfig::productName, offer.messageText);
  box->setInformativeText(offer.informativeText);
  QPushButton *accept = box->addButton(offer.acceptButton, QMessageBox::AcceptRole);
  box->addButton(offer.declineButton, QMessageBox::RejectRole);
  box->setDefaultButton(accept);
  // The box has no parent to delete it, so closing must.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("redirectOffer"));
  followAppearance(box);
  // Closing the box without a button is a "no".
  QObject::connect(box, &QDialog::finished, box, [box, accept, promise](int) {
    // Compared by pointer, so the answer does not depend on the button's translated text.
    promise->addResult(box->clickedButton() == accept);
    promise->finish();
  });
  box->open();
  return promise->future();
}

QFuture<AICataloguing::Confirmation> confirmAISend(int count, const QString &providerName) {
  auto promise = std::make_shared<QPromise<AICataloguing::Confirmation>>();
  promise->start();
  auto *box = new QMessageBox(QMessageBox::Question, BrandConfig::productName,
                              AICataloguing::confirmationMessage(count, providerName));
  box->setInformativeText(AICataloguing::confirmationInformativeText(providerName));
  QPushButton *send = box->addButton(QCoreApplication::translate("AICataloguing", "Send Text"),
                                     QMessageBox::AcceptRole);
  box->addButton(QCoreApplication::translate("AICataloguing", "Cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(send);
  box->setCheckBox(new QCheckBox(QCoreApplication::translate("AICataloguing", "Don't ask again")));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("aiSendConfirmation"));
  followAppearance(box);
  QObject::connect(box, &QDialog::finished, box, [box, send, promise](int) {
    const bool sent = box->clickedButton() == send;
    // The tick counts only together with sending: ticking the box and then cancelling gives false
    // for both values.
    promise->addResult(AICataloguing::Confirmation{sent, sent && box->checkBox()->isChecked()});
    promise->finish();
  });
  box->open();
  return promise->future();
}

QFuture<std::optional<QString>> chooseFolder(const ImportCoordinator::FolderRequest &request) {
  // A request without a title shows its message as the window title, and the check further down
  // then keeps it from appearing a second time inside the dialog.
  const QString title = request.title.isEmpty() ? request.message : request.title;
  auto *dialog = new QFileDialog(nullptr, title, request.initialDirectory);
  dialog->setObjectName(QStringLiteral("folderDialog"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  if (!request.prompt.isEmpty())
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
  if (!request.title.isEmpty())
    addMessage(dialog, request.message);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return openForOnePath(dialog);
}

QString exportFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The system can name a documents folder that is not on disk, so the path must also be an
  // existing directory.
  if (!documents.isEmpty() && QFileInfo(documents).isDir())
    return documents;
  return QDir::homePath();
}

QFuture<std::optional<QString>> chooseSaveLocation(const QString &suggestedName) {
  // A dialog given a folder that does not exist opens in the working folder instead.
  const QString folder = exportFolder();
  auto *dialog = new QFileDialog(nullptr, QCoreApplication::translate("SystemDialogs", "Export"),
                                 QDir(folder).filePath(suggestedName));
  dialog->setDirectory(folder);
  dialog->selectFile(suggestedName);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A suggested "notes.md" gives the suffix "md", so a typed "plan" becomes "plan.md". A name
  // without a suffix leaves the typed name as it is.
  const QString suffix = QFileInfo(suggestedName).suffix();
  if (!suffix.isEmpty())
    dialog->setDefaultSuffix(suffix);
  if (suffix == QLatin1String("md"))
    dialog->setNameFilter(QCoreApplication::translate("SystemDialogs", "Markdown (*.md)"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("saveDialog"));
  return openForOnePath(dialog);
}

} // namespace quorvane::SystemDialogs
