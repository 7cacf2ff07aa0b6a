/*
 * Pins the wording and the starting mode that MarkdownSectionState derives from its arguments
 * alone: no store, item or view is set up. A table covers when a caption appears and what it says;
 * single calls cover the picker's mode and the titles.
 */
#include "QuorvaneApp/inspector/MarkdownSectionState.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(MarkdownSectionStateTest, CaptionNamesTheStoredModeOfGeneratedMarkdownOnly) {
  struct Case {
    bool hasMarkdown;
    bool userEdited;
    std::optional<QString> mode;
    // nullopt means no caption at all; an empty string would compare unequal to it and fail the
    // row.
    std::optional<QString> caption;
  };
  const QList<Case> cases = {
      {true, false, QStringLiteral("clean"), QString::fromUtf8("Generated locally · Clean mode")},
      {true, false, QStringLiteral("aiReady"),
       QString::fromUtf8("Generated locally · AI-Ready mode")},
      {true, false, QStringLiteral("exact"), QString::fromUtf8("Generated locally · Exact mode")},
      {true, true, QStringLiteral("clean"), std::nullopt},   // the user's text has no caption
      {false, false, QStringLiteral("clean"), std::nullopt}, // nothing to caption
      {true, false, std::nullopt, std::nullopt},
      {true, false, QStringLiteral("Clean"), std::nullopt}, // raw values are case-sensitive
      {true, false, QStringLiteral("ai-ready"), std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MarkdownSectionState::caption(c.hasMarkdown, c.userEdited, c.mode), c.caption)
        << c.mode.value_or("nil").toStdString();
}

TEST(MarkdownSectionStateTest, PickerStartsAtTheStoredModeOrKeepsItsOwn) {
  using M = MarkdownMode;
  // The fallback differs from the stored mode here, so a result that ignored the stored value
  // would fail.
  EXPECT_EQ(MarkdownSectionState::initialMode(QStringLiteral("exact"), M::clean), M::exact);
  EXPECT_EQ(MarkdownSectionState::initialMode(QStringLiteral("aiReady"), M::clean), M::aiReady);
  // Matching is case-sensitive, so EXACT counts as no known mode and the fallback, clean, comes
  // back.
  EXPECT_EQ(MarkdownSectionState::initialMode(QStringLiteral("EXACT"), M::clean), M::clean);
  EXPECT_EQ(MarkdownSectionState::initialMode(std::nullopt, M::aiReady), M::aiReady);
  EXPECT_EQ(MarkdownSectionState::generateTitle(false), "Generate Markdown");
  EXPECT_EQ(MarkdownSectionState::generateTitle(true), "Regenerate");
  EXPECT_EQ(MarkdownSectionState::editorTitle(std::nullopt), "Markdown");
  // QString compares null and empty as equal, so either passes, but the default "Markdown" does
  // not.
  EXPECT_EQ(MarkdownSectionState::editorTitle(QString()), QString()); // an empty title stays
}

} // namespace
} // namespace quorvane
