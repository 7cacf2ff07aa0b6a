/*
 * Checks the choices behind a card's look: whether a thumbnail is cropped or shown whole, where it
 * lands in its frame, which tags appear and what a processing dot says. Three of the tests run a
 * table of inputs through stateless calls and compare the results. The thumbnail view keeps state,
 * so its test depends on the order of the setImage calls: each is judged against the picture the
 * previous one left.
 */
#include "QuorvaneUI/CardRules.h"
#include "QuorvaneUI/ProcessingDotStyle.h"
#include "QuorvaneUI/ThumbnailView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::ui;

TEST(CardRulesTest, ThumbnailContentMode) {
  using M = ThumbnailContentMode;
  struct Case {
    QSizeF size;
    M mode;
  };
  // Fill holds while one side is at most 3 times the other, limit included. A zero or negative
  // side gives no usable ratio and also ends in fill.
  const Case cases[] = {
      {{300, 100}, M::fill}, // exactly 3
      {{301, 100}, M::fit},  // 3.01
      {{100, 300}, M::fill}, // exactly 1/3
      {{100, 301}, M::fit},  {{1600, 1000}, M::fill}, {{0, 100}, M::fill},
      {{100, 0}, M::fill},   {{0, 0}, M::fill},       {{-10, 5}, M::fill},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CardRules::thumbnailContentMode(c.size), c.mode)
        << c.size.width() << "x" << c.size.height();
}

TEST(CardRulesTest, ThumbnailPlacement) {
  const QRectF frame(0, 0, 200, 118);
  // Fill covers the frame and crops; fit lies inside it, centred.
  const QRectF filled = ThumbnailView::placement({400, 400}, frame, ThumbnailContentMode::fill);
  // Fill takes the larger scale, 200 / 400 = 0.5, giving 200 x 200. The 82 pixels too many in
  // height are split evenly, hence y = -41.
  EXPECT_EQ(filled, QRectF(0, -41, 200, 200));
  const QRectF fitted = ThumbnailView::placement({100, 1000}, frame, ThumbnailContentMode::fit);
  // Fit takes the smaller scale, 118 / 1000 = 0.118, so the width becomes 11.8.
  EXPECT_NEAR(fitted.height(), 118, 1e-9);
  EXPECT_NEAR(fitted.width(), 11.8, 1e-9);
  EXPECT_NEAR(fitted.center().x(), 100, 1e-9);
}

// A card's row told again hands the view the picture it already shows: it is not painted again.
// Another picture, or none, is.
TEST(CardRulesTest, ThumbnailViewPaintsAgainOnlyForAnotherPicture) {
  ThumbnailView view;
  QSignalSpy changed(&view, &ThumbnailView::imageChanged);
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  view.setImage(QVariant::fromValue(picture));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(view.hasImage());

  const QImage sameData = picture; // a copy of the same picture, as a model hands it over again
  view.setImage(QVariant::fromValue(sameData));
  EXPECT_EQ(changed.count(), 1);

  // Equal pixels must not count as the same picture: a plain QImage copy shares its data, while
  // copy() makes data of its own.
  QImage redrawn = picture.copy(); // the same pixels decoded again: another picture
  view.setImage(QVariant::fromValue(redrawn));
  EXPECT_EQ(changed.count(), 2);
  view.setImage(QVariant());
  EXPECT_EQ(changed.count(), 3);
  EXPECT_FALSE(view.hasImage());
  // Clearing a view that is already empty changes nothing, so no signal.
  view.setImage(QVariant());
  EXPECT_EQ(changed.count(), 3);
}

TEST(CardRulesTest, TagChipsAndOverflowCounter) {
  struct Case {
    QStringList tags;
    QStringList shown;
    QString overflow;
  };
  const Case cases[] = {
      {{}, {}, ""},
      {{"a"}, {"a"}, ""},
      {{"a", "b"}, {"a", "b"}, ""},
      {{"a", "b", "c"}, {"a", "b"}, "+1"},
      {{"a", "b", "c", "d", "e", "f", "g"}, {"a", "b"}, "+5"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CardRules::visibleTags(c.tags), c.shown);
    // The counter needs only the number of tags: 7 less the 2 shown gives "+5".
    EXPECT_EQ(CardRules::tagOverflowText(c.tags.size()), c.overflow);
  }
}

TEST(ProcessingDotStyleTest, ColoursAndHelpTexts) {
  struct Case {
    ProcessingStatus status;
    ThemeToken color;
    QString help;
  };
  const Case cases[] = {
      {ProcessingStatus::pending, ThemeToken::separator, "Waiting to process"},
      {ProcessingStatus::running, ThemeToken::accentSoft, QString::fromUtf8("Processing\u2026")},
      {ProcessingStatus::done, ThemeToken::accent, "Processed"},
      {ProcessingStatus::failed, ThemeToken::destructive, "Needs attention"},
      {ProcessingStatus::skipped, ThemeToken::separator, "Not processed"},
  };
  for (const auto &c : cases) {
    const auto style = ProcessingDotStyle::forStatus(c.status);
    EXPECT_EQ(style.color, c.color);
    EXPECT_EQ(style.helpText, c.help);
    EXPECT_EQ(ProcessingDotStyle::accessibilityLabel(c.status), "Processing status: " + c.help);
  }
  // Ten letters plus one ellipsis character; an ellipsis decoded byte by byte would make it
  // longer.
  EXPECT_EQ(ProcessingDotStyle::forStatus(ProcessingStatus::running).helpText.size(), 11);
}
