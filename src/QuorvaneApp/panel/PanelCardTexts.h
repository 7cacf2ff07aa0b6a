#pragma once

#include "QuorvaneCore/ModelValues.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvane {

// What a panel card shows, derived from the shared selection and the item alone: the card
// keeps no expansion flag of its own, so every card agrees with the panel's bars.
class PanelCardTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  struct Look {
    bool expanded = false;       // the primary selection, out of selection mode
    bool checked = false;        // selected, in or out of selection mode
    bool actionsVisible = false; // the corner buttons
    bool accentBorder = false;   // accent border instead of the separator
    bool tickShown = false;      // the tick circle of selection mode
    bool titleHeart = false;     // the favourite mark in the title row, while the corners hide

    bool operator==(const Look &) const = default;
  };
  static Look look(const QUuid &item, bool isFavorite, bool hovering, bool selectionMode,
                   const std::optional<QUuid> &primary, bool isSelected);

  // The recognised text the card shows: the clean text when there is one, else the raw text;
  // none when either chosen text is empty (an empty clean text does not fall back).
  static std::optional<QString> ocrText(bool hasResult, const std::optional<QString> &cleanText,
                                        const QString &rawText);

  struct TextSection {
    bool showsText = false; // the scrolling text box, with its Copy button
    QString statusLine;     // otherwise this line

    bool operator==(const TextSection &) const = default;
  };
  static TextSection textSection(ProcessingStatus status, const std::optional<QString> &ocrText,
                                 bool isVideo);

  struct MarkdownSection {
    bool copyAndExport = false; // the header's Copy and Export… buttons
    bool generate = false;      // the "Generate Markdown" button instead of a status line
    QString statusLine;

    bool operator==(const MarkdownSection &) const = default;
  };
  static MarkdownSection markdownSection(ProcessingStatus status, bool hasMarkdown);

  // Hover and accessibility texts of the card's small controls.
  static QString statusPipHelp(ProcessingStatus status);
  Q_INVOKABLE static QString chevronHelp(bool expanded);
  Q_INVOKABLE static QString chevronLabel(bool expanded);
  Q_INVOKABLE static QString favoriteHelp(bool isFavorite);
  Q_INVOKABLE static QString copyLabel(bool copied);

  // For the card's QML: the same values as maps and texts.
  Q_INVOKABLE QVariantMap lookFor(const QString &item, bool isFavorite, bool hovering,
                                  bool selectionMode, const QString &primary,
                                  bool isSelected) const;
  Q_INVOKABLE QVariantMap textSectionFor(const QString &status, const QVariant &cleanText,
                                         const QVariant &rawText, bool isVideo) const;
  Q_INVOKABLE QVariantMap markdownSectionFor(const QString &status, bool hasMarkdown) const;
  Q_INVOKABLE QString statusPipHelpFor(const QString &status) const;
};

} // namespace quorvane
