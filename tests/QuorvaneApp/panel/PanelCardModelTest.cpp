#include "QuorvaneApp/panel/PanelCardModel.h"
#include "QuorvaneApp/state/AppObjects.h"

#include "EventLoop.h"
#include "TempHome.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

class PanelCardModelTest : public test::QuorvaneTest {
protected:
  // No services: the card's own state still works.
  AppObjects::Scope scope{AppObjects{}};
};

} // namespace

// Each press clears "Copied" one flash after itself; a later press does not hold the label, so
// two quick presses read "Copy" again one flash after the first.
TEST_F(PanelCardModelTest, CopiedFlashCountsFromEachPress) {
  PanelCardModel card;
  card.setItemId(QUuid::createUuid().toString(QUuid::WithoutBraces));
  card.setFlashDuration(std::chrono::milliseconds(50));
  QList<bool> seen;
  QObject::connect(&card, &PanelCardModel::copiedChanged, [&] { seen << card.copiedText(); });
  card.copyText();
  card.copyText();
  ASSERT_TRUE(test::spinUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(seen, (QList<bool>{true, true, false, false}));
  EXPECT_FALSE(card.copiedMarkdown()) << "each button has its own flag";
}

// Without the record the sections follow the list's status and offer nothing to copy.
TEST_F(PanelCardModelTest, DetailsWithoutServicesFollowTheListStatus) {
  PanelCardModel card;
  card.setItemId(QUuid::createUuid().toString(QUuid::WithoutBraces));
  card.setExpanded(true);
  const struct {
    const char *status;
    bool video;
    const char *textLine;
    const char *markdownLine;
  } cases[] = {
      {"done", false, "No text found in this screenshot.", ""},
      {"skipped", true, "Screen recordings don't have extracted text.",
       "Available once the text has been read."},
      {"running", false, "Reading text…", "Available once the text has been read."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    card.setStatus(QString::fromUtf8(c.status));
    card.setIsVideo(c.video);
    const QVariantMap text = card.details().value("textSection").toMap();
    const QVariantMap markdown = card.details().value("markdownSection").toMap();
    EXPECT_FALSE(card.details().value("loaded").toBool());
    EXPECT_FALSE(text.value("showsText").toBool());
    EXPECT_EQ(text.value("statusLine").toString(), QString::fromUtf8(c.textLine));
    EXPECT_FALSE(markdown.value("copyAndExport").toBool());
    EXPECT_EQ(markdown.value("statusLine").toString(), QString::fromUtf8(c.markdownLine));
    // "done" without Markdown offers to generate it.
    EXPECT_EQ(markdown.value("generate").toBool(), QString(c.status) == "done");
  }
}
