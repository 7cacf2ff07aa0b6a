/*
 * Works out the Markdown section's mode, caption and titles from the stored state, keeping none of
 * its own. A stored mode arrives as raw text that may be missing or unrecognised, and the
 * functions reading it fall back instead of failing.
 */
#include "QuorvaneApp/inspector/MarkdownSectionState.h"

#include <QCoreApplication>

namespace quorvane::MarkdownSectionState {

QString modeLabel(MarkdownMode mode) {
  switch (mode) {
  case MarkdownMode::exact:
    return QCoreApplication::translate("MarkdownSectionState", "Exact");
  case MarkdownMode::clean:
    return QCoreApplication::translate("MarkdownSectionState", "Clean");
  case MarkdownMode::aiReady:
    return QCoreApplication::translate("MarkdownSectionState", "AI-Ready");
  }
  // Reached only by a value outside the enumerators, such as one cast from an int.
  return QCoreApplication::translate("MarkdownSectionState", "Clean");
}

// Keeps `current` both when nothing is stored and when the stored text names no known mode.
MarkdownMode initialMode(const std::optional<QString> &storedModeRaw, MarkdownMode current) {
  if (!storedModeRaw)
    return current;
  return fromString<MarkdownMode>(*storedModeRaw).value_or(current);
}

std::optional<QString> caption(bool hasMarkdown, bool userEdited,
                               const std::optional<QString> &storedModeRaw) {
  // Text the user has edited gets no caption, since it is no longer purely what a mode generated.
  // For unedited Markdown stored as aiReady the untranslated result is "Generated locally ·
  // AI-Ready mode".
  if (!hasMarkdown || userEdited || !storedModeRaw)
    return std::nullopt;
  const std::optional<MarkdownMode> mode = fromString<MarkdownMode>(*storedModeRaw);
  if (!mode)
    return std::nullopt;
  return QCoreApplication::translate("MarkdownSectionState", "Generated locally \u00B7 %1 mode")
      .arg(modeLabel(*mode));
}

QString generateTitle(bool hasMarkdown) {
  return hasMarkdown ? QCoreApplication::translate("MarkdownSectionState", "Regenerate")
                     : QCoreApplication::translate("MarkdownSectionState", "Generate Markdown");
}

// Only an absent title falls back; one that is present but empty is returned as it is.
QString editorTitle(const std::optional<QString> &itemTitle) {
  return itemTitle ? *itemTitle : QCoreApplication::translate("MarkdownSectionState", "Markdown");
}

} // namespace quorvane::MarkdownSectionState
