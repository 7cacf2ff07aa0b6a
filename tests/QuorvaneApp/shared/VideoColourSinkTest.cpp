/*
 * Checks which video frames have to be converted to RGB before they are drawn, and that the
 * converted pictures have the right colours. Test frames are built by encoding two known colours
 * with a chosen matrix and then labelling the frame with a colour space that may be a different
 * one. The tests then ask drawnWrong about the label together with what the file states, convert
 * through VideoFrameConverter and compare pixels, or send frames through a sink into a real
 * window. The converter and buffer counts show that costly objects are reused from frame to frame.
 */
#include "QuorvaneApp/shared/VideoColourSink.h"
#include "QuorvaneApp/shared/VideoFrameConverter.h"
#include "QuorvaneApp/shared/VideoFrameItem.h"

#include <QColor>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorvane::test {
namespace {

// The weights of red and blue in the luma. Green's weight is not stored because the three add up
// to 1.
struct Matrix {
  double kr, kb;
};
constexpr Matrix bt601{0.299, 0.114};
constexpr Matrix bt709{0.2126, 0.0722};

struct Yuv {
  int y, u, v;
};

// An RGB colour as a movie stores it: the matrix's luma and chroma, limited or full range.
Yuv encode(const QColor &c, Matrix m, bool fullRange) {
  const double r = c.redF(), g = c.greenF(), b = c.blueF();
  const double kg = 1 - m.kr - m.kb;
  const double y = m.kr * r + kg * g + m.kb * b;
  // Dividing by twice the remaining weight brings both chroma values into the range -0.5 to 0.5,
  // whichever matrix is used.
  const double u = (b - y) / (2 * (1 - m.kb));
  const double v = (r - y) / (2 * (1 - m.kr));
  if (fullRange)
    return {int(std::lround(255 * y)), int(std::lround(128 + 255 * u)),
            int(std::lround(128 + 255 * v))};
  // Limited range puts luma in 16 to 235 and chroma in 16 to 240 around 128. Cyan under BT.601 has
  // y = 0.701, u = 0.169 and v = -0.5, stored as 170, 166 and 16; under BT.709 its luma would be
  // stored as 188, which is why the choice of matrix shows.
  return {int(std::lround(16 + 219 * y)), int(std::lround(128 + 224 * u)),
          int(std::lround(128 + 224 * v))};
}

// A planar 4:2:0 frame: the left half one colour, the right half the other.
QVideoFrame twoColours(QSize size, const QColor &left, const QColor &right, Matrix m,
                       QVideoFrameFormat::ColorSpace space, bool fullRange) {
  QVideoFrameFormat format(size, QVideoFrameFormat::Format_YUV420P);
  // This is only the label the frame carries. The samples are encoded with m, so a caller can
  // build a frame whose label contradicts its contents.
  format.setColorSpace(space);
  format.setColorRange(fullRange ? QVideoFrameFormat::ColorRange_Full
                                 : QVideoFrameFormat::ColorRange_Video);
  QVideoFrame frame(format);
  // An ASSERT cannot be used here, since it returns without a value and this function has to
  // return a frame.
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  const Yuv a = encode(left, m, fullRange), b = encode(right, m, fullRange);
  // Rows are addressed through bytesPerLine because a plane's rows may be padded beyond the
  // picture's width.
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(x < size.width() / 2 ? a.y : b.y);
  for (int y = 0; y < size.height() / 2; ++y)
    for (int x = 0; x < size.width() / 2; ++x) {
      // The chroma planes have half the width and height, so the middle of the picture is a
      // quarter of its width here: for 640 pixels, sample 160 of 320.
      const bool onLeft = x < size.width() / 4;
      frame.bits(1)[y * frame.bytesPerLine(1) + x] = uchar(onLeft ? a.u : b.u);
      frame.bits(2)[y * frame.bytesPerLine(2) + x] = uchar(onLeft ? a.v : b.v);
    }
  frame.unmap();
  return frame;
}

// The largest difference in a single channel, so one limit holds for red, green and blue alike.
int distance(const QColor &a, const QColor &b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

TEST(VideoColourSink, MakesTheFramesQtDrawsWrongRgbInTheFilesColours) {
  using F = QVideoFrameFormat;
  using Stated = VideoColourSink::Stated;
  const QColor cyan(0, 255, 255), red(253, 0, 0);
  struct Case {
    const char *name;
    // 640 by 720 counts as high definition while 640 by 480 in the next test does not, so the
    // height decides, not the width.
    QSize size;
    Matrix matrix;       // how the file holds its colours
    F::ColorSpace space; // what the player says of the frames
    Stated stated;       // what the file says
  } cases[] = {
      {"high definition, nobody says: BT.601, as FFmpeg decodes it",
       {640, 720},
       bt601,
       F::ColorSpace_Undefined,
       {}},
      {"the player guesses BT.709 for a file that states nothing",
       {640, 720},
       bt601,
       F::ColorSpace_BT709,
       {F::ColorSpace_BT601, std::nullopt}},
      {"stated BT.709, limited range",
       {320, 240},
       bt709,
       F::ColorSpace_BT709,
       {F::ColorSpace_BT709, false}},
      {"BT.709 in high definition, said by the player only",
       {640, 720},
       bt709,
       F::ColorSpace_BT709,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QVideoFrame frame = twoColours(c.size, cyan, red, c.matrix, c.space, false);
    EXPECT_TRUE(VideoColourSink::drawnWrong(frame.surfaceFormat(), c.stated));
    const std::optional<QImage> rgb = VideoFrameConverter().toImage(frame, c.stated);
    ASSERT_TRUE(rgb);
    ASSERT_EQ(rgb->size(), c.size);
    // Both points lie in the middle of their half, away from the border where neighbouring chroma
    // samples may be blended.
    const QColor left = rgb->pixelColor(c.size.width() / 4, c.size.height() / 2);
    const QColor right = rgb->pixelColor(c.size.width() * 3 / 4, c.size.height() / 2);
    // The limit leaves room for rounding but not for the wrong matrix: the BT.601 cyan read as
    // BT.709 would have a green of about 231 instead of 255.
    EXPECT_LE(distance(left, cyan), 3) << left.name().toStdString();
    EXPECT_LE(distance(right, red), 3) << right.name().toStdString();
  }
}

TEST(VideoColourSink, PassesOnTheFramesQtDrawsRight) {
  using F = QVideoFrameFormat;
  using Stated = VideoColourSink::Stated;
  const auto format = [](QSize size, F::PixelFormat pixels, F::ColorSpace space, bool fullRange) {
    F f(size, pixels);
    f.setColorSpace(space);
    f.setColorRange(fullRange ? F::ColorRange_Full : F::ColorRange_Video);
    return f;
  };
  struct Case {
    const char *name;
    F format;
    // What the file states outweighs the player: full-range BT.709 passes when the file is silent,
    // but is wrong once the file states BT.601.
    Stated stated;
    bool wrong;
  } cases[] = {
      {"standard definition stating nothing: Qt takes BT.601 too",
       format({640, 480}, F::Format_YUV420P, F::ColorSpace_Undefined, false),
       {},
       false},
      {"BT.601 said by both",
       format({1280, 720}, F::Format_NV12, F::ColorSpace_BT601, false),
       {F::ColorSpace_BT601, false},
       false},
      {"full-range BT.709: Qt's matrix is right",
       format({1280, 720}, F::Format_YUV420P, F::ColorSpace_BT709, true),
       {},
       false},
      {"RGB", format({1280, 720}, F::Format_RGBX8888, F::ColorSpace_Undefined, false), {}, false},
      {"high definition stating nothing",
       format({1280, 720}, F::Format_NV12, F::ColorSpace_Undefined, false),
       {},
       true},
      {"full-range BT.709 frames of a BT.601 file",
       format({1280, 720}, F::Format_YUV420P, F::ColorSpace_BT709, true),
       {F::ColorSpace_BT601, std::nullopt},
       true},
      {"the file's full range where the player says limited",
       format({640, 480}, F::Format_YUV420P, F::ColorSpace_BT601, false),
       {F::ColorSpace_BT601, true},
       true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VideoColourSink::drawnWrong(c.format, c.stated), c.wrong) << c.name;
}

// Making a converter costs about as much as converting a frame: a movie's frames share one, and
// a new one is made only when the frames' layout, size or colours change.
TEST(VideoFrameConverter, KeepsOneConverterWhileTheFramesStayAlike) {
  using F = QVideoFrameFormat;
  using Stated = VideoFrameConverter::Stated;
  const QColor cyan(0, 255, 255), red(253, 0, 0);
  const QVideoFrame small = twoColours({320, 240}, cyan, red, bt601, F::ColorSpace_BT601, false);
  const QVideoFrame large = twoColours({640, 480}, cyan, red, bt601, F::ColorSpace_BT601, false);
  const Stated bt601Stated{F::ColorSpace_BT601, false}, bt709Stated{F::ColorSpace_BT709, false};
  VideoFrameConverter converter;
  struct Step {
    const char *what;
    // A reference, so the frames have to outlive the steps.
    const QVideoFrame &frame;
    Stated stated;
    // The running total after the step, not the number made by it; the steps therefore depend on
    // their order.
    int made;
  } steps[] = {
      {"the first frame", small, bt601Stated, 1},
      {"the next frames", small, bt601Stated, 1},
      {"and more", small, bt601Stated, 1},
      {"a larger frame", large, bt601Stated, 2},
      {"the file's other matrix", large, bt709Stated, 3},
      {"again alike", large, bt709Stated, 3},
  };
  for (const Step &step : steps) {
    const std::optional<QImage> rgb = converter.toImage(step.frame, step.stated);
    ASSERT_TRUE(rgb) << step.what;
    EXPECT_EQ(rgb->format(), QImage::Format_RGB32) << step.what;
    EXPECT_EQ(converter.convertersMade(), step.made) << step.what;
  }
  // Going back to the first size and matrix has to give right colours too, not those of the
  // converter last used.
  const QImage last = *converter.toImage(small, bt601Stated);
  EXPECT_LE(distance(last.pixelColor(40, 120), cyan), 3);
  EXPECT_LE(distance(last.pixelColor(280, 120), red), 3);
}

// Under the software renderer every frame becomes a picture the window draws as it is; the
// pictures' buffers are written again once the drawing let them go, so a movie takes a few
// buffers, not one a frame, and the window shows the frame's colours.
TEST(VideoColourSink, PicturesReuseAFewBuffersAndShowTheFramesColours) {
  using F = QVideoFrameFormat;
  QQuickWindow window;
  window.resize(320, 240);
  VideoFrameItem item(window.contentItem());
  item.setSize({320, 240});
  window.show();
  VideoColourSink sink;
  sink.setPictures(&item);
  int swapped = 0;
  // A direct connection counts within the signal itself, so the count does not wait for another
  // turn of the event loop.
  QObject::connect(
      &window, &QQuickWindow::afterRendering, &window, [&] { ++swapped; }, Qt::DirectConnection);
  QElapsedTimer shown;
  shown.start();
  // Without this wait, the rendering of the still empty window could be taken for that of the
  // first frame.
  while (swapped == 0 && shown.elapsed() < 5000) // the window's first frame, without a picture
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QColor cyan(0, 255, 255), red(253, 0, 0);
  const int frames = 40;
  for (int i = 0; i < frames; ++i) {
    const QVideoFrame frame = twoColours({320, 240}, i % 2 ? red : cyan, i % 2 ? cyan : red, bt601,
                                         F::ColorSpace_BT601, false);
    // Read before the frame is handed over, so that a rendering made during the call is counted as
    // well.
    const int before = swapped;
    sink.input()->setVideoFrame(frame);
    QElapsedTimer waited;
    waited.start();
    while (swapped == before && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Stops at the first frame that is not drawn; going on could cost five seconds for each of the
    // 40.
    ASSERT_GT(swapped, before) << "frame " << i << " was not drawn";
  }
  EXPECT_LE(sink.buffersMade(), 5) << "of " << frames << " frames";
  // The last index is 39, an odd one, so the colours are the swapped pair.
  const QImage drawn = window.grabWindow();
  // The last frame: red on the left, cyan on the right.
  EXPECT_LE(distance(drawn.pixelColor(60, 120), red), 4)
      << drawn.pixelColor(60, 120).name().toStdString();
  EXPECT_LE(distance(drawn.pixelColor(260, 120), cyan), 4)
      << drawn.pixelColor(260, 120).name().toStdString();
}

} // namespace
} // namespace quorvane::test
