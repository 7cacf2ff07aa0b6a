#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvane {

// Everything the inspector's sections draw for the item shown, read afresh from the store
// after each change. A value: QML reads it whole through InspectorDetails::details, so one
// change notification redraws every section from the same snapshot.
//
// The list rows are maps, as the repeaters read them: facts {label, value}, categories
// {id, name}, projects {id, name, member}, notes {id, content}.
struct InspectorItem {
  Q_GADGET
  QML_VALUE_TYPE(inspectorItem)

  Q_PROPERTY(QString id MEMBER id CONSTANT FINAL)
  Q_PROPERTY(QString title MEMBER title CONSTANT FINAL)
  Q_PROPERTY(bool titleIsCloud MEMBER titleIsCloud CONSTANT FINAL)
  Q_PROPERTY(bool hasSummary MEMBER hasSummary CONSTANT FINAL)
  Q_PROPERTY(QString summary MEMBER summary CONSTANT FINAL)
  Q_PROPERTY(QString summaryLabel MEMBER summaryLabel CONSTANT FINAL)
  Q_PROPERTY(QString thumbnailSource MEMBER thumbnailSource CONSTANT FINAL)
  Q_PROPERTY(QString archiveTitle MEMBER archiveTitle CONSTANT FINAL)
  Q_PROPERTY(QString archiveKey MEMBER archiveKey CONSTANT FINAL)
  Q_PROPERTY(QString favoriteTitle MEMBER favoriteTitle CONSTANT FINAL)
  Q_PROPERTY(QVariantList facts MEMBER facts CONSTANT FINAL)
  Q_PROPERTY(QString ocrLabel MEMBER ocrLabel CONSTANT FINAL)

  Q_PROPERTY(bool aiConfigured MEMBER aiConfigured CONSTANT FINAL)
  Q_PROPERTY(QString aiButtonTitle MEMBER aiButtonTitle CONSTANT FINAL)
  Q_PROPERTY(bool aiRunning MEMBER aiRunning CONSTANT FINAL)
  Q_PROPERTY(bool aiButtonEnabled MEMBER aiButtonEnabled CONSTANT FINAL)
  Q_PROPERTY(QString aiError MEMBER aiError CONSTANT FINAL)

  Q_PROPERTY(QString ocrContent MEMBER ocrContent CONSTANT FINAL)
  Q_PROPERTY(QString ocrMessage MEMBER ocrMessage CONSTANT FINAL)
  Q_PROPERTY(QString ocrText MEMBER ocrText CONSTANT FINAL)
  Q_PROPERTY(bool hasOcrResult MEMBER hasOcrResult CONSTANT FINAL)
  Q_PROPERTY(QString ocrFooter MEMBER ocrFooter CONSTANT FINAL)
  Q_PROPERTY(bool offersReprocess MEMBER offersReprocess CONSTANT FINAL)

  Q_PROPERTY(QString markdown MEMBER markdown CONSTANT FINAL)
  Q_PROPERTY(bool hasMarkdown MEMBER hasMarkdown CONSTANT FINAL)
  Q_PROPERTY(bool userEdited MEMBER userEdited CONSTANT FINAL)
  Q_PROPERTY(bool ocrDone MEMBER ocrDone CONSTANT FINAL)
  Q_PROPERTY(QString markdownCaption MEMBER markdownCaption CONSTANT FINAL)
  Q_PROPERTY(int storedMode MEMBER storedMode CONSTANT FINAL)
  Q_PROPERTY(QString generateTitle MEMBER generateTitle CONSTANT FINAL)
  Q_PROPERTY(QString editorTitle MEMBER editorTitle CONSTANT FINAL)
  Q_PROPERTY(QString exportName MEMBER exportName CONSTANT FINAL)

  Q_PROPERTY(bool hasCategory MEMBER hasCategory CONSTANT FINAL)
  Q_PROPERTY(QString categoryName MEMBER categoryName CONSTANT FINAL)
  Q_PROPERTY(QVariantList categories MEMBER categories CONSTANT FINAL)
  Q_PROPERTY(QVariantList projects MEMBER projects CONSTANT FINAL)
  Q_PROPERTY(QStringList memberProjectNames MEMBER memberProjectNames CONSTANT FINAL)
  Q_PROPERTY(bool showProjectsHint MEMBER showProjectsHint CONSTANT FINAL)
  Q_PROPERTY(QStringList tagNames MEMBER tagNames CONSTANT FINAL)
  Q_PROPERTY(QVariantList notes MEMBER notes CONSTANT FINAL)

public:
  QString id;
  QString title;
  bool titleIsCloud = false;
  bool hasSummary = false;
  QString summary;
  QString summaryLabel;
  QString thumbnailSource;
  QString archiveTitle;
  QString archiveKey; // empty when the title's command has no key
  QString favoriteTitle;
  QVariantList facts;
  QString ocrLabel;

  // AI: the running state and error are this item's; a run elsewhere also disables.
  bool aiConfigured = false;
  QString aiButtonTitle;
  bool aiRunning = false;
  bool aiButtonEnabled = false;
  QString aiError;

  // Recognised text; the content is one of waiting, reading, text, noText, failed, off,
  // recording.
  QString ocrContent = QStringLiteral("waiting");
  QString ocrMessage;
  QString ocrText;
  bool hasOcrResult = false;
  QString ocrFooter;
  bool offersReprocess = false;

  QString markdown;
  bool hasMarkdown = false;
  bool userEdited = false;
  bool ocrDone = false;
  QString markdownCaption;
  int storedMode = -1; // the stored MarkdownMode, -1 for none
  QString generateTitle;
  QString editorTitle;
  QString exportName;

  bool hasCategory = false;
  QString categoryName;
  QVariantList categories; // the menu: categories not archived
  QVariantList projects;   // the menu: projects not archived
  QStringList memberProjectNames;
  bool showProjectsHint = false;
  QStringList tagNames;
  QVariantList notes;
};

} // namespace quorvane
