/*
 * Checks where a hover preview is placed and when it appears and goes. The placement cases call
 * the static geometry functions directly. The controller cases share a fixture that replaces the
 * pointer, the file reader and the delays, so a test drives a hover by assigning plain members and
 * then running the event loop. A request is scheduled, waits out its delay, is read unless it is a
 * movie, and is then presented; leaving, hiding, releasing the item or blocking can stop it on the
 * way.
 */
#include "QuorvaneApp/shared/HoverPreviewController.h"
#include "QuorvaneApp/shared/PreviewFrame.h"

#include "../../LibraryKit/ImageTestSupport.h"
#include "EventLoop.h"
#include "TempHome.h"

#include <QSemaphore>
#include <QWindow>

#include <atomic>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Placement = PreviewFrame::Placement;

// Expected frames follow from the numbers: centred on 1440 × 875, the width is 0.82 × 1440 =
// 1180.8, the 2:1 content gives a height of 590.4, and x is (1440 − 1180.8) / 2 = 129.6. Beside
// the right, the frame ends at 348 + 1078 = 1426, 14 short of the screen edge; beside the left, it
// ends at 28 + 1078 = 1106, 14 short of the window at 1120.
TEST(PreviewFrame, PlacesThePreviewCentredOrBesideTheWindow) {
  struct Case {
    const char *name;
    QSizeF content;
    QRectF visible, anchor;
    Placement placement;
    QRectF expected;
  } cases[] = {
      {"centred, enlarged past its own size",
       {100, 50},
       {0, 0, 1440, 875},
       {},
       Placement::centered,
       {129.6, 142.3, 1180.8, 590.4}},
      {"beside the right, clamped back onto the screen",
       {1000, 500},
       {0, 0, 1440, 875},
       {1120, 0, 320, 875},
       Placement::besideRight,
       {348, 168, 1078, 539}},
      {"beside the left of a window at the right edge",
       {1000, 500},
       {0, 0, 1440, 875},
       {1120, 0, 320, 875},
       Placement::besideLeft,
       {28, 168, 1078, 539}},
      {"a narrow screen still gives 200 points",
       {100, 100},
       {0, 0, 400, 800},
       {0, 0, 320, 800},
       Placement::besideRight,
       {186, 300, 200, 200}},
      {"centred on the visible part below a panel",
       {1000, 100},
       {0, 30, 1000, 770},
       {},
       Placement::centered,
       {90, 374, 820, 82}},
      {"nothing for empty content", {0, 100}, {0, 0, 1000, 800}, {}, Placement::centered, {}},
  };
  for (const Case &c : cases) {
    const QRectF frame = PreviewFrame::compute(c.content, c.visible, c.anchor, c.placement);
    // Compared with a tolerance because values such as 129.6 and 142.3 have no exact binary form.
    EXPECT_NEAR(frame.x(), c.expected.x(), 1e-6) << c.name;
    EXPECT_NEAR(frame.y(), c.expected.y(), 1e-6) << c.name;
    EXPECT_NEAR(frame.width(), c.expected.width(), 1e-6) << c.name;
    EXPECT_NEAR(frame.height(), c.expected.height(), 1e-6) << c.name;
  }
}

// The card spans 10 to 110 across and 10 to 60 down, so with the margin 6 to 114 and 6 to 64
// count. The point (6, 6) lies exactly on that border and is still accepted, while x = 5 and y =
// 65 are each one point outside.
TEST(PreviewFrame, ThePointerMayBeFourPointsOffTheCard) {
  const QRectF card(10, 10, 100, 50);
  EXPECT_TRUE(PreviewFrame::pointerOnCard({6, 6}, card));
  EXPECT_TRUE(PreviewFrame::pointerOnCard({113.5, 63.5}, card));
  EXPECT_FALSE(PreviewFrame::pointerOnCard({5, 30}, card));
  EXPECT_FALSE(PreviewFrame::pointerOnCard({60, 65}, card));
  EXPECT_TRUE(PreviewFrame::pointerOnCard({500, 500}, QRectF())) << "no recorded frame";
}

class HoverPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.setGeometry(100, 100, 800, 600);
    preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(40)});
    preview.setTranslucent(true);
    // Reads the member at each call, so a test moves the pointer by assigning it, even while a
    // show is pending.
    preview.setPointerFunction([this](QWindow *) { return std::optional<QPointF>(pointer); });
    // Runs off the test's thread: with a gate set it blocks here while the test goes on to release
    // it. The count rises before the wait, which lets a test see that a read has begun but not
    // finished.
    preview.setReader([this](const QString &path, int) -> std::optional<QImage> {
      ++reads;
      if (gate)
        gate->acquire();
      if (path.endsWith(QStringLiteral("broken.png")))
        return std::nullopt;
      // Two aspect ratios, 4:1 for the wide file and 2:1 otherwise, so that switching between them
      // must change the preview's frame.
      QImage image(path.endsWith(QStringLiteral("wide.png")) ? 200 : 100, 50, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      return image;
    });
  }

  HoverPreviewController::Request request(const QString &path) {
    HoverPreviewController::Request r;
    r.path = path;
    r.title = QStringLiteral("Harbour");
    r.window = &window;
    r.sourceFrame = card;
    return r;
  }

  // Returns once the preview is up, so the long limit is used up only on failure. Checks that
  // nothing appears need settle() instead, which has no condition to wait for.
  bool waitShown() {
    return spinUntil([&] { return preview.shown(); }, 5000);
  }
  // Long enough for any pending show or hide of the shortened delays to have run.
  void settle() { spinFor(150); }

  // Declared before the controller and so destroyed after it, as requests carry its address.
  QWindow window;
  HoverPreviewController preview{nullptr};
  QRectF card{20, 20, 200, 150};
  QPointF pointer{50, 50};
  std::atomic<int> reads{0};
  QSemaphore *gate = nullptr;
};

TEST_F(HoverPreviewTest, RestingShowsThePreviewAndLeavingEarlyShowsNothing) {
  preview.schedule(request("/lib/a.png"));
  EXPECT_FALSE(preview.shown()) << "not before the delay";
  ASSERT_TRUE(waitShown());
  EXPECT_EQ(preview.title(), QStringLiteral("Harbour"));
  EXPECT_FALSE(preview.frame().isEmpty());
  EXPECT_TRUE(preview.scrimShown());
  preview.hideNow();
  EXPECT_FALSE(preview.shown());
  EXPECT_FALSE(preview.scrimShown());

  // Leaving before the show delay.
  preview.schedule(request("/lib/b.png"));
  preview.scheduleHide(QStringLiteral("/lib/b.png"));
  settle();
  EXPECT_FALSE(preview.shown());

  // The pointer left the card while the delay ran.
  preview.schedule(request("/lib/b.png"));
  // The request was accepted with the pointer at (50, 50), inside the card; the position is looked
  // at again when the delay ends, and the hovered path is then cleared too.
  pointer = {400, 400};
  settle();
  EXPECT_FALSE(preview.shown());
  EXPECT_FALSE(preview.hoveredPath().has_value());

  // Entering a card the pointer is no longer on schedules nothing.
  preview.schedule(request("/lib/b.png"));
  EXPECT_FALSE(preview.hoveredPath().has_value());
}

TEST_F(HoverPreviewTest, ReenteringOrMovingToTheNeighbourKeepsOneScrimFade) {
  // A longer hide delay leaves room to re-enter or reach the neighbour before the pending hide
  // runs.
  preview.setTiming({std::chrono::milliseconds(10), std::chrono::milliseconds(400)});
  preview.schedule(request("/lib/a.png"));
  ASSERT_TRUE(waitShown());
  preview.scheduleHide(QStringLiteral("/lib/other.png")); // not the hovered file: no effect
  EXPECT_EQ(preview.hoveredPath(), QStringLiteral("/lib/a.png"));

  preview.scheduleHide(QStringLiteral("/lib/a.png"));
  preview.schedule(request("/lib/a.png"));
  // Re-entering counts as a second presentation although the preview never went away, which gives
  // the test something to wait for.
  ASSERT_TRUE(spinUntil([&] { return preview.counts().presentations == 2; }, 5000));
  EXPECT_TRUE(preview.shown());

  const QRect before = preview.frame();
  preview.schedule(request("/lib/wide.png"));
  ASSERT_TRUE(spinUntil([&] { return preview.counts().presentations == 3; }, 5000));
  EXPECT_NE(preview.frame(), before) << "the neighbour's preview replaced it";
  EXPECT_EQ(preview.counts().scrimFades, 1);
  EXPECT_EQ(reads.load(), 2) << "each file read once";

  preview.scheduleHide(QStringLiteral("/lib/wide.png"));
  EXPECT_TRUE(spinUntil([&] { return !preview.shown(); }, 5000));
  preview.schedule(request("/lib/a.png"));
  ASSERT_TRUE(waitShown());
  EXPECT_EQ(reads.load(), 2) << "from the cache";
  // Only the scrim's appearance counts as a fade: one for the first three presentations, and a
  // second now that it had gone in between.
  EXPECT_EQ(preview.counts().scrimFades, 2);
}

TEST_F(HoverPreviewTest, AShowStartedBeforeHideNowNeverAppears) {
  QSemaphore semaphore;
  gate = &semaphore;
  preview.schedule(request("/lib/slow.png"));
  ASSERT_TRUE(spinUntil([&] { return reads.load() == 1; }, 5000));
  preview.hideNow();
  semaphore.release();
  settle();
  EXPECT_FALSE(preview.shown());
  // Also rules out a preview that came up briefly and was gone again before the check above.
  EXPECT_EQ(preview.counts().presentations, 0);
  // The semaphore is local to this test while the fixture's pointer outlives it.
  gate = nullptr;
}

TEST_F(HoverPreviewTest, UnreadableFilesShowNothing) {
  preview.schedule(request("/lib/broken.png"));
  settle();
  EXPECT_FALSE(preview.shown());

  // A PNG claiming 30 000 × 30 000 pixels, through the real decoder: refused, no crash.
  TempHome temp;
  QFile file(temp.path("hostile.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Decoded at four bytes a pixel, that size would take 3.6 GB.
  file.write(pngClaimingSize(30000, 30000));
  // Closing flushes the buffered bytes, so the decoder finds the complete file.
  file.close();
  // A separate controller without the fixture's reader, which would return a made-up image for
  // this path.
  HoverPreviewController real{nullptr};
  real.setTiming({std::chrono::milliseconds(5), std::chrono::milliseconds(5)});
  auto r = request(temp.path("hostile.png"));
  r.sourceFrame = QRectF();
  real.schedule(r);
  spinFor(300); // the decode is refused well within this: no preview may show
  EXPECT_FALSE(real.shown());
}

// A stopped movie's player freed its buffers into the allocator's arenas: they are handed back
// then, and only after a movie (an image stays in the preview's cache).
TEST_F(HoverPreviewTest, AMovieShowsWithoutAReadAndStopsOnHide) {
  int released = 0;
  preview.onMovieStopped = [&released] { ++released; };
  preview.schedule(request("/lib/a.png"));
  ASSERT_TRUE(waitShown());
  preview.hideNow();
  EXPECT_EQ(released, 0) << "an image";

  auto r = request("/lib/clip.mp4");
  // A size is what makes the request a movie: the source is then set, the image stays null and the
  // reader is not called.
  r.videoSize = QSizeF(1920, 1080);
  preview.schedule(r);
  ASSERT_TRUE(waitShown());
  EXPECT_EQ(preview.videoSource(), QUrl::fromLocalFile("/lib/clip.mp4"));
  EXPECT_TRUE(preview.image().isNull());
  EXPECT_EQ(reads.load(), 1) << "the image's read only";
  preview.hideNow();
  EXPECT_TRUE(preview.videoSource().isEmpty());
  EXPECT_EQ(released, 1);
  preview.hideNow();
  EXPECT_EQ(released, 1) << "nothing was shown any more";

  r.videoSize = QSizeF(0, 1080);
  preview.schedule(r);
  settle();
  EXPECT_FALSE(preview.shown()) << "a movie without a size shows nothing";
}

TEST_F(HoverPreviewTest, ACardThatGoesTakesItsPreviewWithIt) {
  auto r = request("/lib/a.png");
  r.itemId = QStringLiteral("0A1B");
  preview.schedule(r);
  ASSERT_TRUE(waitShown());
  preview.releaseItem(QStringLiteral("FFFF")); // another card: no effect
  EXPECT_TRUE(preview.shown());
  // Ids match regardless of case: "0a1b" releases the item requested as "0A1B".
  preview.releaseItem(QStringLiteral("0a1b"));
  EXPECT_FALSE(preview.shown()) << "the card went without a pointer exit";
  EXPECT_FALSE(preview.scrimShown());

  // Gone while its show was still pending: nothing appears.
  preview.schedule(r);
  preview.releaseItem(QStringLiteral("0A1B"));
  settle();
  EXPECT_FALSE(preview.shown());
}

TEST_F(HoverPreviewTest, NothingShowsWhileBlocked) {
  bool blocked = true;
  preview.setBlockedFunction([&] { return blocked; });
  preview.schedule(request("/lib/a.png"));
  settle();
  EXPECT_FALSE(preview.shown()) << "not over a dialog, the tour or a recording";

  // Blocked while the delay ran.
  blocked = false;
  preview.schedule(request("/lib/a.png"));
  // Set before the event loop has run, so the request passed the check on entry and has to be
  // stopped by another one when its delay ends.
  blocked = true;
  settle();
  EXPECT_FALSE(preview.shown());

  // Shown, then a dialog opens.
  blocked = false;
  preview.schedule(request("/lib/a.png"));
  ASSERT_TRUE(waitShown());
  // Harmless while nothing blocks, so it can be called on any change of state; the same call after
  // the flag is set takes the preview down at once.
  preview.hideIfBlocked();
  EXPECT_TRUE(preview.shown());
  blocked = true;
  preview.hideIfBlocked();
  EXPECT_FALSE(preview.shown());
}

} // namespace
} // namespace quorvane::test
