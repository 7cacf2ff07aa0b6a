#pragma once

#include "QuorvaneCore/ModelValues.h"

#include <QString>

#include <optional>

namespace quorvane::MarkdownSectionState {

// "Exact", "Clean", "AI-Ready".
QString modeLabel(MarkdownMode mode);

// The picker's mode when the section appears: the stored mode when it is one of the three
// exact raw values, else the current one.
MarkdownMode initialMode(const std::optional<QString> &storedModeRaw, MarkdownMode current);

// "Generated locally · Clean mode" under the preview: only for generated (not user-edited)
// Markdown whose stored mode is known.
std::optional<QString> caption(bool hasMarkdown, bool userEdited,
                               const std::optional<QString> &storedModeRaw);

QString generateTitle(bool hasMarkdown);

// The editing sheet's title: the item's title, "Markdown" for an untitled item.
QString editorTitle(const std::optional<QString> &itemTitle);

} // namespace quorvane::MarkdownSectionState
