/*
 * Turns plain facts about one item into what its card shows: look flags, section contents and
 * control labels. The typed static functions make the decisions; the `For` wrappers parse the
 * strings and variants that QML passes, call those functions and pack the results into maps whose
 * keys QML reads by name. Nothing is remembered between calls, so a card has to ask again whenever
 * one of its inputs changes.
 */
#include "QuorvaneApp/panel/PanelCardTexts.h"

namespace quorvane {

namespace {

// Text that names no known status counts as pending, so the card shows the waiting line instead of
// failing.
ProcessingStatus statusFrom(const QString &raw) {
  return fromString<ProcessingStatus>(raw).value_or(ProcessingStatus::pending);
}

// QUuid parses empty or malformed text to the null id, which becomes "no id" here. Otherwise a
// null primary would equal an item whose own id failed to parse, and `look` would call that card
// expanded.
std::optional<QUuid> idFrom(const QString &text) {
  const QUuid id(text);
  return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

PanelCardTexts::Look PanelCardTexts::look(const QUuid &item, bool isFavorite, bool hovering,
                                          bool selectionMode, const std::optional<QUuid> &primary,
                                          bool isSelected) {
  Look look;
  // An empty `primary` equals no item, so without a primary selection every card is collapsed.
  look.expanded = !selectionMode && primary == item;
  look.checked = isSelected;
  // Builds on `expanded`, so it must come after it, and `titleHeart` in turn must follow this
  // line. A hovered favourite outside selection mode gets the buttons and no heart; once the
  // pointer leaves the collapsed card, the buttons go and the heart appears. In selection mode the
  // buttons stay hidden even under the pointer, so a favourite keeps its heart.
  look.actionsVisible = (hovering || look.expanded) && !selectionMode;
  look.accentBorder = look.checked || look.expanded;
  look.tickShown = selectionMode;
  look.titleHeart = isFavorite && !look.actionsVisible;
  return look;
}

std::optional<QString> PanelCardTexts::ocrText(bool hasResult,
                                               const std::optional<QString> &cleanText,
                                               const QString &rawText) {
  if (!hasResult)
    return std::nullopt;
  const QString &chosen = cleanText ? *cleanText : rawText;
  return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

PanelCardTexts::TextSection PanelCardTexts::textSection(ProcessingStatus status,
                                                        const std::optional<QString> &ocrText,
                                                        bool isVideo) {
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // status. Pending leaves the switch for the waiting line below.
  switch (status) {
  case ProcessingStatus::running:
    return {false, tr("Reading text…")};
  case ProcessingStatus::done:
    if (ocrText)
      return {true, {}};
    return {false, tr("No text found in this screenshot.")};
  case ProcessingStatus::failed:
    return {false, tr("Couldn't read the text from this screenshot.")};
  case ProcessingStatus::skipped:
    return {false, isVideo ? tr("Screen recordings don't have extracted text.")
                           : tr("Text recognition is turned off.")};
  case ProcessingStatus::pending:
    break;
  }
  return {false, tr("Waiting to read the text — it happens automatically.")};
}

// The buttons follow `hasMarkdown` alone, while the line follows the status first: with Markdown
// present and the status running, Copy and Export show beside the "once the text has been read"
// line. `generate` is set only when reading is done and no Markdown exists, and the status line
// then stays empty.
PanelCardTexts::MarkdownSection PanelCardTexts::markdownSection(ProcessingStatus status,
                                                                bool hasMarkdown) {
  MarkdownSection section;
  section.copyAndExport = hasMarkdown;
  if (status != ProcessingStatus::done)
    section.statusLine = tr("Available once the text has been read.");
  else if (hasMarkdown)
    section.statusLine = tr("Ready — copy the Markdown or export it as a .md file.");
  else
    section.generate = true;
  return section;
}

QString PanelCardTexts::statusPipHelp(ProcessingStatus status) {
  switch (status) {
  case ProcessingStatus::running:
    return tr("Reading text…");
  case ProcessingStatus::failed:
    return tr("Couldn't read the text");
  default:
    return {}; // no pip
  }
}

QString PanelCardTexts::chevronHelp(bool expanded) {
  return expanded ? tr("Collapse") : tr("Expand for text, Markdown, and actions");
}

QString PanelCardTexts::chevronLabel(bool expanded) {
  return expanded ? tr("Collapse") : tr("Expand");
}

QString PanelCardTexts::favoriteHelp(bool isFavorite) {
  return isFavorite ? tr("Remove favorite") : tr("Favorite");
}

QString PanelCardTexts::copyLabel(bool copied) {
  return copied ? tr("Copied") : tr("Copy");
}

QVariantMap PanelCardTexts::lookFor(const QString &item, bool isFavorite, bool hovering,
                                    bool selectionMode, const QString &primary,
                                    bool isSelected) const {
  // `item` may parse to the null id, but `idFrom` never yields a null primary, so a malformed item
  // id cannot look expanded.
  const Look l =
      look(QUuid(item), isFavorite, hovering, selectionMode, idFrom(primary), isSelected);
  return {{QStringLiteral("expanded"), l.expanded},
          {QStringLiteral("checked"), l.checked},
          {QStringLiteral("actionsVisible"), l.actionsVisible},
          {QStringLiteral("accentBorder"), l.accentBorder},
          {QStringLiteral("tickShown"), l.tickShown},
          {QStringLiteral("titleHeart"), l.titleHeart}};
}

QVariantMap PanelCardTexts::textSectionFor(const QString &status, const QVariant &cleanText,
                                           const QVariant &rawText, bool isVideo) const {
  // No result at all reads as a missing raw text.
  const bool hasResult = rawText.isValid() && !rawText.isNull();
  // A missing clean text must stay nullopt rather than become an empty string, because `ocrText`
  // would choose the empty string over the raw text.
  const std::optional<QString> clean = cleanText.isValid() && !cleanText.isNull()
                                           ? std::optional<QString>(cleanText.toString())
                                           : std::nullopt;
  const std::optional<QString> text = ocrText(hasResult, clean, rawText.toString());
  const TextSection s = textSection(statusFrom(status), text, isVideo);
  // `text` is filled whatever the status, so the card must check `showsText` first: raw text "abc"
  // gives `showsText` true once done, but false with `text` still "abc" while running.
  return {{QStringLiteral("showsText"), s.showsText},
          {QStringLiteral("text"), text.value_or(QString())},
          {QStringLiteral("statusLine"), s.statusLine}};
}

QVariantMap PanelCardTexts::markdownSectionFor(const QString &status, bool hasMarkdown) const {
  const MarkdownSection s = markdownSection(statusFrom(status), hasMarkdown);
  return {{QStringLiteral("copyAndExport"), s.copyAndExport},
          {QStringLiteral("generate"), s.generate},
          {QStringLiteral("statusLine"), s.statusLine}};
}

QString PanelCardTexts::statusPipHelpFor(const QString &status) const {
  return statusPipHelp(statusFrom(status));
}

} // namespace quorvane
