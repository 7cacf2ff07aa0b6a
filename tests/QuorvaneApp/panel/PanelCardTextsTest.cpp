/*
 * Checks the decisions behind a panel card without a window, a store or an event loop: which parts
 * of the card show, what its text and Markdown sections say, and how its small controls are
 * worded. Tables pair an input state with the expected outcome and run it through the static
 * functions of PanelCardTexts. Where QML has its own entry points, taking strings and variants and
 * returning maps, a PanelCardTexts object is made and the maps are read by key. The tests share no
 * state, so they can run in any order.
 */
#include "QuorvaneApp/panel/PanelCardTexts.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(PanelCardTexts, LookFollowsTheSharedSelection) {
  // The card under test shows item; other stands for a primary selection that lies on some
  // different card.
  const QUuid item = QUuid::createUuid(), other = QUuid::createUuid();
  using Look = PanelCardTexts::Look;
  const struct {
    // Printed when a row fails, since the flags alone would not tell which state was meant.
    const char *name;
    bool favorite, hovering, selectionMode;
    std::optional<QUuid> primary;
    bool selected;
    // The expected flags are given by position, so reordering the fields of Look changes what each
    // row means while the table still compiles. For "hovered", the one true flag is the third,
    // actionsVisible.
    Look look; // expanded, checked, actionsVisible, accentBorder, tickShown, titleHeart
  } cases[] = {
      {"primary", true, false, false, item, true, {true, true, true, true, false, false}},
      {"hovered", true, true, false, other, false, {false, false, true, false, false, false}},
      {"resting favourite",
       true,
       false,
       false,
       other,
       false,
       {false, false, false, false, false, true}},
      {"resting", false, false, false, std::nullopt, false, {}},
      {"selected, not primary",
       false,
       false,
       false,
       other,
       true,
       {false, true, false, true, false, false}},
      {"checked in selection mode",
       true,
       true,
       true,
       item,
       true,
       {false, true, false, true, true, true}},
      {"unchecked in selection mode",
       false,
       true,
       true,
       other,
       false,
       {false, false, false, false, true, false}},
  };
  // Ids, not positions, decide the primary: the same item is passed on each round and compared
  // with t.primary.
  for (const auto &t : cases)
    EXPECT_EQ(
        PanelCardTexts::look(item, t.favorite, t.hovering, t.selectionMode, t.primary, t.selected),
        t.look)
        << t.name;

  PanelCardTexts texts;
  // QML hands ids over as strings, here without braces, while the last call below passes the
  // item's id with them.
  const QVariantMap fromQml = texts.lookFor(item.toString(QUuid::WithoutBraces), false, false,
                                            false, item.toString(QUuid::WithoutBraces), true);
  EXPECT_TRUE(fromQml.value("expanded").toBool());
  EXPECT_TRUE(fromQml.value("actionsVisible").toBool());
  EXPECT_FALSE(texts.lookFor(item.toString(), false, false, false, QString(), false)
                   .value("expanded")
                   .toBool()); // no primary never matches
}

TEST(PanelCardTexts, RecognisedTextPrefersCleanWithoutFallingBack) {
  // The first argument says whether a recognition result exists. When it is false, the raw text is
  // ignored.
  EXPECT_EQ(PanelCardTexts::ocrText(false, std::nullopt, "raw"), std::nullopt);
  EXPECT_EQ(PanelCardTexts::ocrText(true, QString("clean"), "raw"), "clean");
  EXPECT_EQ(PanelCardTexts::ocrText(true, std::nullopt, "raw"), "raw");
  EXPECT_EQ(PanelCardTexts::ocrText(true, QString(""), "raw"), std::nullopt);
  EXPECT_EQ(PanelCardTexts::ocrText(true, std::nullopt, ""), std::nullopt);
}

// The status is looked at before the text: a pending item with "stale" text still shows the
// waiting line, and the text is shown in the done row that has one.
TEST(PanelCardTexts, TextSectionByStatus) {
  using S = ProcessingStatus;
  const struct {
    S status;
    std::optional<QString> text;
    bool video;
    bool showsText;
    QString line;
  } cases[] = {
      {S::running, std::nullopt, false, false, "Reading text…"},
      {S::done, QString("hello"), false, true, ""},
      {S::done, std::nullopt, false, false, "No text found in this screenshot."},
      {S::failed, std::nullopt, false, false, "Couldn't read the text from this screenshot."},
      {S::skipped, std::nullopt, true, false, "Screen recordings don't have extracted text."},
      {S::skipped, std::nullopt, false, false, "Text recognition is turned off."},
      {S::pending, std::nullopt, false, false,
       "Waiting to read the text — it happens automatically."},
      {S::pending, QString("stale"), false, false,
       "Waiting to read the text — it happens automatically."},
  };
  for (const auto &t : cases) {
    const auto section = PanelCardTexts::textSection(t.status, t.text, t.video);
    EXPECT_EQ(section.showsText, t.showsText) << toString(t.status).toStdString();
    EXPECT_EQ(section.statusLine, t.line) << toString(t.status).toStdString();
  }

  // From QML: an empty clean text shows no text and no Copy even with a raw text.
  PanelCardTexts texts;
  // Here a missing text is an invalid QVariant, which is not the same as a string that is present
  // but empty.
  const QVariantMap empty = texts.textSectionFor("done", QString(""), QString("raw"), false);
  EXPECT_FALSE(empty.value("showsText").toBool());
  EXPECT_EQ(empty.value("statusLine").toString(), "No text found in this screenshot.");
  const QVariantMap none = texts.textSectionFor("done", QVariant(), QVariant(), false);
  EXPECT_EQ(none.value("statusLine").toString(), "No text found in this screenshot.");
  const QVariantMap raw = texts.textSectionFor("done", QVariant(), QString("raw"), false);
  EXPECT_TRUE(raw.value("showsText").toBool());
  EXPECT_EQ(raw.value("text").toString(), "raw");
}

// Copy and Export depend on whether Markdown exists, the status line on how far the reading has
// come. Generating is offered in one case, done without Markdown, where the offer takes the place
// of the line.
TEST(PanelCardTexts, MarkdownSectionByStatusAndMarkdown) {
  using S = ProcessingStatus;
  using M = PanelCardTexts::MarkdownSection;
  const QString waiting = "Available once the text has been read.";
  const QString ready = "Ready — copy the Markdown or export it as a .md file.";
  const struct {
    S status;
    bool hasMarkdown;
    M section;
  } cases[] = {
      {S::pending, false, {false, false, waiting}},
      {S::running, true, {true, false, waiting}}, // header still offers Copy and Export…
      {S::failed, false, {false, false, waiting}},
      {S::done, true, {true, false, ready}},
      {S::done, false, {false, true, ""}},
  };
  for (const auto &t : cases)
    EXPECT_EQ(PanelCardTexts::markdownSection(t.status, t.hasMarkdown), t.section)
        << toString(t.status).toStdString() << t.hasMarkdown;
}

TEST(PanelCardTexts, SmallControlTexts) {
  using S = ProcessingStatus;
  EXPECT_EQ(PanelCardTexts::statusPipHelp(S::running), "Reading text…");
  EXPECT_EQ(PanelCardTexts::statusPipHelp(S::failed), "Couldn't read the text");
  // These statuses put nothing in the tooltip; running and failed are the two that have something
  // to say.
  for (const S quiet : {S::pending, S::done, S::skipped})
    EXPECT_TRUE(PanelCardTexts::statusPipHelp(quiet).isEmpty());
  EXPECT_EQ(PanelCardTexts::chevronHelp(true), "Collapse");
  EXPECT_EQ(PanelCardTexts::chevronHelp(false), "Expand for text, Markdown, and actions");
  EXPECT_EQ(PanelCardTexts::chevronLabel(false), "Expand");
  EXPECT_EQ(PanelCardTexts::favoriteHelp(true), "Remove favorite");
  EXPECT_EQ(PanelCardTexts::favoriteHelp(false), "Favorite");
  EXPECT_EQ(PanelCardTexts::copyLabel(true), "Copied");
  EXPECT_EQ(PanelCardTexts::copyLabel(false), "Copy");
}
