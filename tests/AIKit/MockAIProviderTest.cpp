/*
 * Pins the exact output of the mock AI provider, the reading of catalog results from JSON and the
 * texts of the provider errors. The provider tests go through derive(), which turns a few
 * arguments into one catalog call and hands back its result as a plain value to compare. Texts are
 * compared word for word, so a change of wording in the code under test has to be made here too.
 */
#include "AIKit/MockAIProvider.h"
#include "AIKit/AIProviderError.h"
#include "AIKit/CatalogResult.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The defaults describe input with neither a source application nor categories, so a test passes
// only what it is about. A new provider is built for each call, so no case can depend on an
// earlier one.
CatalogResult derive(const QString &text, std::optional<QString> app = std::nullopt,
                     QList<QString> categories = {}) {
  CatalogInput input;
  input.ocrText = text;
  input.sourceApp = std::move(app);
  input.categoryNames = std::move(categories);
  return MockAIProvider().catalog(input).result();
}

TEST(MockAIProviderTest, EmptyTextGivesTheFixedAnswer) {
  const MockAIProvider mock;
  EXPECT_EQ(mock.id(), QStringLiteral("mock"));
  EXPECT_EQ(mock.displayName(), QStringLiteral("Mock"));
  EXPECT_EQ(derive(QString()),
            (CatalogResult{QStringLiteral("Untitled screenshot"),
                           QStringLiteral("Screenshot containing 0 characters of text."),
                           QStringLiteral("Document"),
                           {}}));
}

// Length is judged after trimming, Unicode spaces included. In the first case "ab" has 2
// characters and "xyz" has 3, so "Invoice 42" wins and "more" is never reached. Titles are cut to
// 60 user-perceived characters: 61 emoji, each two UTF-16 units, must leave 60 whole ones and no
// split pair.
TEST(MockAIProviderTest, TitleIsTheFirstLineLongerThanThreeCharacters) {
  const struct {
    QString text;
    QString title;
  } cases[] = {
      {QStringLiteral("ab\n\n  xyz \t\nInvoice 42\nmore"), QStringLiteral("Invoice 42")},
      {QStringLiteral("abc\n  de  \n\t\u00a0ok\u00a0"), QStringLiteral("Untitled screenshot")},
      {QStringLiteral(" \u3000Report\u3000 "), QStringLiteral("Report")},
      // Four user-perceived characters, though more code units.
      {QStringLiteral("e\u0301e\u0301e\u0301e\u0301"),
       QStringLiteral("e\u0301e\u0301e\u0301e\u0301")},
      {QStringLiteral("x").repeated(70), QStringLiteral("x").repeated(60)},
      {QStringLiteral("🙂").repeated(61), QStringLiteral("🙂").repeated(60)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(derive(c.text).title, c.title) << c.text.toStdString();
}

// The summary counts user-perceived characters too: "e", a combining accent and "t" are three code
// units but count as 2.
TEST(MockAIProviderTest, SummaryCategoryAndTags) {
  // No application name, or an empty one: no "from" and no double space.
  for (const std::optional<QString> &app :
       {std::optional<QString>(), std::optional<QString>(QString()),
        std::optional<QString>(QStringLiteral(" "))})
    EXPECT_EQ(derive(QStringLiteral("e\u0301t"), app).summary,
              QStringLiteral("Screenshot containing 2 characters of text."));
  EXPECT_EQ(derive(QStringLiteral("abc"), QStringLiteral("Safari")).summary,
            QStringLiteral("Screenshot from Safari containing 3 characters of text."));
  // The first category offered is taken, whatever the text; "Document" is only the fallback for an
  // empty list.
  EXPECT_EQ(derive(QString(), {}, {QStringLiteral("Receipts"), QStringLiteral("Code")}).category,
            QStringLiteral("Receipts"));

  // Words of 5+ characters, lower-cased, repeats removed, sorted, first three.
  EXPECT_EQ(
      derive(QStringLiteral("Zebra apple TOTAL four 12345 apple-pie, Éclair")).tags,
      (QList<QString>{QStringLiteral("12345"), QStringLiteral("apple"), QStringLiteral("total")}));
  // "four" and "five" have 4 characters and drop out, so the list may hold fewer than three tags.
  EXPECT_EQ(derive(QStringLiteral("four five sixes")).tags,
            QList<QString>{QStringLiteral("sixes")});
  // Only the first 20 long words count: the 21st never becomes a tag, even sorting first.
  QStringList words;
  // Gives zworda to zwordt, twenty distinct words that use up the limit exactly.
  for (int i = 0; i < 20; ++i)
    words << QStringLiteral("zword%1").arg(QChar(u'a' + i));
  // If sorting came before the limit, this word would be the first tag.
  words << QStringLiteral("aaaaa");
  EXPECT_EQ(derive(words.join(u' ')).tags,
            (QList<QString>{QStringLiteral("zworda"), QStringLiteral("zwordb"),
                            QStringLiteral("zwordc")}));
}

TEST(CatalogResultTest, ReadsOnlyObjectsWithAllFourTypedKeys) {
  // Text that does not parse becomes an empty object, which also reads as nullopt, so the literals
  // below must be valid JSON for a rejection to prove anything about keys or types.
  const auto read = [](const char *json) {
    return CatalogResult::fromJson(QJsonDocument::fromJson(json).object());
  };
  // An extra key such as "confidence" is ignored rather than rejected.
  EXPECT_EQ(read(R"({"title":"T","summary":"S","category":"C","tags":["a","b"],"confidence":0.9})"),
            (CatalogResult{"T", "S", "C", {"a", "b"}}));
  EXPECT_EQ(read(R"({"title":"T","summary":"S","category":"C"})"), std::nullopt);
  EXPECT_EQ(read(R"({"title":1,"summary":"S","category":"C","tags":[]})"), std::nullopt);
  EXPECT_EQ(read(R"({"title":"T","summary":null,"category":"C","tags":[]})"), std::nullopt);
  EXPECT_EQ(read(R"({"title":"T","summary":"S","category":"C","tags":[1]})"), std::nullopt);
  const CatalogResult result{"T", "S", "C", {"x"}};
  EXPECT_EQ(CatalogResult::fromJson(result.toJson()), result);
}

TEST(AIProviderErrorTest, Messages) {
  EXPECT_EQ(AIProviderError::serverError(503).message(),
            QStringLiteral("The AI provider had a problem (HTTP 503). Try again."));
  EXPECT_EQ(AIProviderError::badResponse(QStringLiteral("no text content")).message(),
            QStringLiteral("Unexpected response from the AI provider: no text content"));
  EXPECT_EQ(AIProviderError::notConfigured().message(),
            QStringLiteral("AI isn't set up yet \u2014 add an API key in Settings."));
  EXPECT_EQ(AIProviderError::invalidAPIKey().message(),
            QStringLiteral("The API key was rejected. Check it in Settings."));
  EXPECT_EQ(AIProviderError::rateLimited().message(),
            QStringLiteral("The AI provider is rate-limiting requests. Try again shortly."));
  EXPECT_EQ(AIProviderError::refused().message(),
            QStringLiteral("The provider declined to process this screenshot's text."));
}

} // namespace
