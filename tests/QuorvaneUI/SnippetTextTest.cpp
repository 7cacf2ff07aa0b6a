#include "QuorvaneUI/SnippetText.h"

#include <gtest/gtest.h>

using namespace quorvane::ui;

namespace {
SnippetRun plain(const char *text) {
  return {QString::fromUtf8(text), false};
}
SnippetRun marked(const char *text) {
  return {QString::fromUtf8(text), true};
}

std::string describe(const QList<SnippetRun> &runs) {
  std::string out;
  for (const auto &run : runs)
    out += (run.highlighted ? "[" : "(") + run.text.toStdString() + (run.highlighted ? "]" : ")");
  return out;
}
} // namespace

TEST(SnippetTextTest, SplitsAtMarkers) {
  struct Case {
    const char *snippet;
    QList<SnippetRun> runs;
  };
  const Case cases[] = {
      {"plain text only", {plain("plain text only")}},
      {"a «b» c «d» e", {plain("a "), marked("b"), plain(" c "), marked("d"), plain(" e")}},
      {"a «b", {plain("a "), plain("b")}}, // unmatched opening marker dropped
      {"a » b", {plain("a » b")}},         // lone closing marker kept
      {"a «b «c» d", {plain("a "), marked("b «c"), plain(" d")}},
      {"«»", {}},
      {"", {}},
      {"«", {}},
      {"«term»", {marked("term")}},
      {"…the «invoice» total…", {plain("…the "), marked("invoice"), plain(" total…")}},
  };
  for (const auto &c : cases) {
    const auto runs = SnippetText::attributed(QString::fromUtf8(c.snippet));
    EXPECT_EQ(runs, c.runs) << c.snippet << " gave " << describe(runs);
  }
}

TEST(SnippetTextTest, MarkersAreWholeCharacters) {
  // "«" followed by a combining accent is another character, not a marker.
  const QString accented = QString::fromUtf8("x «\u0301y» z");
  EXPECT_EQ(SnippetText::attributed(accented), (QList<SnippetRun>{{accented, false}}));
}

TEST(SnippetTextTest, StyledTextEscapesEveryPiece) {
  const auto runs =
      SnippetText::attributed(QString::fromUtf8("<img src=x> & «<b>bold</b>» \"q\"\nnext"));
  const QString html = SnippetText::styledText(runs, QColor("#3d4a3e"));
  EXPECT_EQ(html, QString::fromUtf8("&lt;img src=x&gt; &amp; <b><font color=\"#3d4a3e\">&lt;b&gt;"
                                    "bold&lt;/b&gt;</font></b> &quot;q&quot;<br>next"));
}

// Text recognised from a screen has a line per row: the snippet starts at the line with the
// match, so the two lines a card shows hold it.
TEST(SnippetTextTest, StartsAtTheLineThatHoldsTheMatch) {
  struct Case {
    const char *snippet;
    const char *shown;
  };
  for (const Case &c : {
           Case{"first row\nsecond row\nthird «armadillo» row", "…third «armadillo» row"},
           Case{"…menu\r\nFile Edit\r\n«armadillo» and «armadillo»",
                "…«armadillo» and «armadillo»"},
           Case{"the «armadillo» line\nnext", "the «armadillo» line\nnext"},
           Case{"no match\nhere", "no match\nhere"},
           Case{"", ""},
       })
    EXPECT_EQ(SnippetText::fromMatchLine(QString::fromUtf8(c.snippet)), QString::fromUtf8(c.shown))
        << c.snippet;
}
