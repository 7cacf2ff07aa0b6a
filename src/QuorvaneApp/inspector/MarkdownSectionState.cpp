#include "QuorvaneApp/inspector/MarkdownSectionState.h"

namespace quorvane::MarkdownSectionState {

QString modeLabel(MarkdownMode mode) {
  switch (mode) {
  case MarkdownMode::exact:
    return QStringLiteral("Exact");
  case MarkdownMode::clean:
    return QStringLiteral("Clean");
  case MarkdownMode::aiReady:
    return QStringLiteral("AI-Ready");
  }
  return QStringLiteral("Clean");
}

MarkdownMode initialMode(const std::optional<QString> &storedModeRaw, MarkdownMode current) {
  if (!storedModeRaw)
    return current;
  return fromString<MarkdownMode>(*storedModeRaw).value_or(current);
}

std::optional<QString> caption(bool hasMarkdown, bool userEdited,
                               const std::optional<QString> &storedModeRaw) {
  if (!hasMarkdown || userEdited || !storedModeRaw)
    return std::nullopt;
  const std::optional<MarkdownMode> mode = fromString<MarkdownMode>(*storedModeRaw);
  if (!mode)
    return std::nullopt;
  return QStringLiteral("Generated locally \u00B7 %1 mode").arg(modeLabel(*mode));
}

QString generateTitle(bool hasMarkdown) {
  return hasMarkdown ? QStringLiteral("Regenerate") : QStringLiteral("Generate Markdown");
}

QString editorTitle(const std::optional<QString> &itemTitle) {
  return itemTitle ? *itemTitle : QStringLiteral("Markdown");
}

} // namespace quorvane::MarkdownSectionState
