/*
 * Checks how a recognition status, an optional result and the recording flag turn into what the
 * section shows. The content kind is chosen first and then selects the message, so the table fixes
 * the choice and the calls after it fix the wording. Recognition never runs here: the results are
 * built by hand.
 */
#include "QuorvaneApp/inspector/OCRSectionText.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using C = OCRSectionText::Content;
using S = ProcessingStatus;

// Leaving clean out differs from passing an empty string: without it the raw text is shown, while
// an empty one counts as no text even when raw has some.
OCRResult result(const QString &raw, std::optional<QString> clean = std::nullopt) {
  OCRResult r;
  r.rawText = raw;
  r.cleanText = std::move(clean);
  return r;
}

TEST(OCRSectionTextTest, StatusLabels) {
  EXPECT_EQ(OCRSectionText::ocrLabel(S::pending), "Waiting");
  EXPECT_EQ(OCRSectionText::ocrLabel(S::running), QString::fromUtf8("Reading text…"));
  EXPECT_EQ(OCRSectionText::ocrLabel(S::done), "Done");
  EXPECT_EQ(OCRSectionText::ocrLabel(S::failed), "Needs attention");
  EXPECT_EQ(OCRSectionText::ocrLabel(S::skipped), "Off");
}

TEST(OCRSectionTextTest, ContentByStatusResultAndKind) {
  struct Case {
    S status;
    std::optional<OCRResult> ocr;
    bool recording;
    C content;
  };
  // While running, an existing result does not count: "old" still gives reading.
  const QList<Case> cases = {
      {S::pending, std::nullopt, false, C::waiting},
      {S::running, result("old"), false, C::reading},
      {S::done, result("Hello"), false, C::text},
      {S::done, std::nullopt, false, C::noText},
      {S::done, result("raw text", QString()), false, C::noText}, // empty clean text wins
      {S::done, result("", QStringLiteral("clean")), false, C::text},
      {S::failed, std::nullopt, false, C::failed},
      {S::skipped, std::nullopt, false, C::off},
      {S::skipped, std::nullopt, true, C::recording}, // a recording has its own message
      {S::pending, std::nullopt, true, C::recording},
  };
  for (const Case &c : cases)
    EXPECT_EQ(OCRSectionText::content(c.status, c.ocr, c.recording), c.content)
        << int(c.status) << " " << c.recording;

  EXPECT_EQ(OCRSectionText::message(C::off), "Text recognition is turned off.");
  // The recording message's exact words are left open; it must only exist and not claim that
  // recognition is turned off.
  EXPECT_NE(OCRSectionText::message(C::recording), OCRSectionText::message(C::off));
  EXPECT_FALSE(OCRSectionText::message(C::recording).isEmpty());
  EXPECT_EQ(OCRSectionText::message(C::waiting),
            QString::fromUtf8("Waiting to read text — it happens on-device, automatically."));
  EXPECT_EQ(OCRSectionText::message(C::failed),
            "Text recognition didn't finish for this screenshot.");
  EXPECT_FALSE(OCRSectionText::offersReprocess(true));
  EXPECT_TRUE(OCRSectionText::offersReprocess(false));
  EXPECT_EQ(OCRSectionText::shownText(result("raw", QStringLiteral("clean"))), "clean");
  EXPECT_EQ(OCRSectionText::shownText(result("raw")), "raw");
}

TEST(OCRSectionTextTest, FooterTruncatesConfidenceAndShowsTheFirstLanguage) {
  // 0.999 scales to 99.9 and is cut to 99, where rounding would give 100. Of the two languages
  // only en appears, in capitals.
  EXPECT_EQ(OCRSectionText::footer(0.999, {"en", "de"}),
            QString::fromUtf8("On device · 99% confidence · EN"));
  // Without a language its separator goes too.
  EXPECT_EQ(OCRSectionText::footer(0.876, {}), QString::fromUtf8("On device · 87% confidence"));
  EXPECT_EQ(OCRSectionText::footer(0, {}), QString::fromUtf8("On device · 0% confidence"));
  EXPECT_EQ(OCRSectionText::confidencePercent(1.0), 100);
  // A plain cast would give 28, so the cut has to allow for floating-point error, yet by little
  // enough that 57.49 below stays 57.
  EXPECT_EQ(OCRSectionText::confidencePercent(0.29), 29); // 28.999… after scaling
  EXPECT_EQ(OCRSectionText::confidencePercent(0.5749), 57);
}

} // namespace
} // namespace quorvane
