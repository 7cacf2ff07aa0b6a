#include "AIKit/AnthropicProvider.h"

#include "AIKit/AIProviderError.h"
#include "AIKit/TextUnits.h"
#include "Platform/KeychainStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QSettings>

#include <memory>

namespace quorvane {

namespace {

const QString systemText = QStringLiteral(
    "You catalog screenshots for a personal library. Given text extracted from a screenshot, "
    "produce a useful title, a one-sentence summary, the best-fitting category from the "
    "allowed list, and up to 5 short lowercase tags. Be factual; never invent details not "
    "present in the text.");

constexpr qsizetype maxOcrCharacters = 6000;
constexpr qsizetype maxTags = 5;

QFuture<CatalogResult> failed(const std::exception_ptr &error) {
  QPromise<CatalogResult> promise;
  promise.start();
  promise.setException(error);
  promise.finish();
  return promise.future();
}

template <typename E> QFuture<CatalogResult> failed(const E &error) {
  return failed(std::make_exception_ptr(error));
}

// The key may travel in clear text only to this machine.
bool isSafeEndpoint(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty())
    return false;
  if (url.scheme() == QLatin1String("https"))
    return true;
  if (url.scheme() != QLatin1String("http"))
    return false;
  if (url.host() == QLatin1String("localhost"))
    return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

QUrl endpointFor(const QUrl &base) {
  QUrl url = base;
  QString path = url.path();
  while (path.endsWith(u'/'))
    path.chop(1);
  url.setPath(path + QStringLiteral("/v1/messages"));
  return url;
}

QString captureDateText(const QDateTime &date) {
  const QLocale locale;
  const QDateTime local = date.toLocalTime();
  return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
         locale.toString(local.time(), QLocale::ShortFormat);
}

// Network-level failures are the client's; HTTP statuses (4xx/5xx) are read as replies.
bool isTransportFailure(QNetworkReply::NetworkError error) {
  const int code = int(error);
  return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

CatalogResult bounded(CatalogResult result) {
  result.title = result.title.trimmed();
  result.summary = result.summary.trimmed();
  if (result.tags.size() > maxTags)
    result.tags.resize(maxTags);
  return result;
}

} // namespace

QUrl AnthropicProvider::configuredBaseUrl() {
  const QString value = QSettings().value(baseUrlSettingKey).toString().trimmed();
  return QUrl(value.isEmpty() ? defaultBaseUrl : value);
}

AnthropicProvider::AnthropicProvider(QString apiKey, QString model, QNetworkAccessManager *session,
                                     QUrl baseUrl, int timeoutMs)
    : apiKey_(std::move(apiKey)), model_(std::move(model)), session_(session),
      baseUrl_(std::move(baseUrl)), timeoutMs_(timeoutMs) {}

QString AnthropicProvider::userText(const CatalogInput &input) {
  QStringList context;
  if (input.sourceApp)
    context << QStringLiteral("Captured from: ") + *input.sourceApp;
  if (input.captureDate)
    context << QStringLiteral("Captured: ") + captureDateText(*input.captureDate);
  if (input.currentTitle)
    context << QStringLiteral("Current title: ") + *input.currentTitle;
  return QStringLiteral("Catalog this screenshot from its extracted text.\n") +
         context.join(u'\n') + QStringLiteral("\n\nExtracted text:\n") +
         TextUnits::leftCharacters(input.ocrText, maxOcrCharacters);
}

QByteArray AnthropicProvider::requestBody(const QString &model, const CatalogInput &input) {
  QJsonObject category{{QLatin1String("type"), QLatin1String("string")}};
  if (!input.categoryNames.isEmpty())
    category.insert(QLatin1String("enum"), QJsonArray::fromStringList(input.categoryNames));
  const QJsonObject properties{
      {QLatin1String("title"),
       QJsonObject{{QLatin1String("type"), QLatin1String("string")},
                   {QLatin1String("description"),
                    QLatin1String("Concise useful title, at most 60 characters")}}},
      {QLatin1String("summary"),
       QJsonObject{{QLatin1String("type"), QLatin1String("string")},
                   {QLatin1String("description"),
                    QLatin1String("One factual sentence describing the screenshot's content")}}},
      {QLatin1String("category"), category},
      {QLatin1String("tags"),
       QJsonObject{
           {QLatin1String("type"), QLatin1String("array")},
           {QLatin1String("items"), QJsonObject{{QLatin1String("type"), QLatin1String("string")}}},
           {QLatin1String("description"), QLatin1String("Up to 5 short lowercase tags")}}},
  };
  const QJsonObject schema{
      {QLatin1String("type"), QLatin1String("object")},
      {QLatin1String("properties"), properties},
      {QLatin1String("required"), QJsonArray{QLatin1String("title"), QLatin1String("summary"),
                                             QLatin1String("category"), QLatin1String("tags")}},
      {QLatin1String("additionalProperties"), false},
  };
  const QJsonObject body{
      {QLatin1String("model"), model},
      {QLatin1String("max_tokens"), 1024},
      {QLatin1String("system"), systemText},
      {QLatin1String("messages"),
       QJsonArray{QJsonObject{{QLatin1String("role"), QLatin1String("user")},
                              {QLatin1String("content"), userText(input)}}}},
      {QLatin1String("output_config"),
       QJsonObject{{QLatin1String("format"),
                    QJsonObject{{QLatin1String("type"), QLatin1String("json_schema")},
                                {QLatin1String("schema"), schema}}}}},
  };
  return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

CatalogResult AnthropicProvider::interpretReply(std::optional<int> status, const QByteArray &body) {
  if (!status)
    throw AIProviderError::badResponse(
        QCoreApplication::translate("AnthropicProvider", "no HTTP response"));
  const int code = *status;
  if (code == 200) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
      throw AIDecodingError(
          QCoreApplication::translate("AnthropicProvider", "The reply isn't valid JSON: %1")
              .arg(parseError.errorString()));
    if (!document.isObject())
      throw AIDecodingError(
          QCoreApplication::translate("AnthropicProvider", "The reply isn't a JSON object."));
    const QJsonObject message = document.object();
    const QJsonValue content = message.value(QLatin1String("content"));
    const QJsonValue stopReason = message.value(QLatin1String("stop_reason"));
    if (!content.isArray())
      throw AIDecodingError(
          QCoreApplication::translate("AnthropicProvider", "The reply has no \"content\" list."));
    if (!stopReason.isUndefined() && !stopReason.isNull() && !stopReason.isString())
      throw AIDecodingError(QCoreApplication::translate(
          "AnthropicProvider", "The reply's \"stop_reason\" isn't a string."));
    std::optional<QJsonValue> text;
    bool foundText = false;
    for (const QJsonValue &block : content.toArray()) {
      const QJsonValue type = block.toObject().value(QLatin1String("type"));
      if (!block.isObject() || !type.isString())
        throw AIDecodingError(QCoreApplication::translate(
            "AnthropicProvider", "A content block of the reply has no \"type\"."));
      const QJsonValue blockText = block.toObject().value(QLatin1String("text"));
      if (!blockText.isUndefined() && !blockText.isNull() && !blockText.isString())
        throw AIDecodingError(QCoreApplication::translate(
            "AnthropicProvider", "A content block's \"text\" isn't a string."));
      if (!foundText && type.toString() == QLatin1String("text")) {
        foundText = true;
        if (blockText.isString())
          text = blockText;
      }
    }
    if (stopReason.toString() == QLatin1String("refusal"))
      throw AIProviderError::refused();
    if (!text)
      throw AIProviderError::badResponse(
          QCoreApplication::translate("AnthropicProvider", "no text content"));
    const QJsonDocument resultDocument = QJsonDocument::fromJson(text->toString().toUtf8());
    const std::optional<CatalogResult> result =
        resultDocument.isObject() ? CatalogResult::fromJson(resultDocument.object()) : std::nullopt;
    if (!result)
      throw AIProviderError::badResponse(
          QCoreApplication::translate("AnthropicProvider", "result JSON didn't match the schema"));
    return bounded(*result);
  }
  if (code == 401 || code == 403)
    throw AIProviderError::invalidAPIKey();
  if (code == 429)
    throw AIProviderError::rateLimited();
  if (code >= 500)
    throw AIProviderError::serverError(code);
  const QJsonObject envelope = QJsonDocument::fromJson(body).object();
  const QJsonObject error = envelope.value(QLatin1String("error")).toObject();
  const QJsonValue type = error.value(QLatin1String("type"));
  const QJsonValue message = error.value(QLatin1String("message"));
  if (type.isString() && message.isString())
    throw AIProviderError::badResponse(message.toString());
  throw AIProviderError::badResponse(
      QCoreApplication::translate("AnthropicProvider", "HTTP %1").arg(code));
}

QFuture<CatalogResult> AnthropicProvider::catalog(const CatalogInput &input) const {
  const std::optional<QString> key = KeychainStore::normalizedKey(apiKey_);
  if (key && key->isEmpty())
    return failed(AIProviderError::notConfigured());
  if (!key) // control or non-ASCII characters must not reach a header
    return failed(AIProviderError::invalidAPIKey());
  if (!isSafeEndpoint(baseUrl_))
    return failed(AIProviderError::badResponse(
        QCoreApplication::translate("AnthropicProvider", "the API address must use HTTPS (%1)")
            .arg(baseUrl_.toDisplayString())));
  if (!session_)
    return failed(
        AITransportError(QNetworkReply::UnknownNetworkError,
                         QCoreApplication::translate("AnthropicProvider", "No HTTP client.")));

  QNetworkRequest request(endpointFor(baseUrl_));
  request.setRawHeader("content-type", "application/json");
  request.setRawHeader("x-api-key", key->toLatin1());
  request.setRawHeader("anthropic-version", "2023-06-01");
  request.setTransferTimeout(timeoutMs_);
  // The key goes to the configured host only.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);

  auto promise = std::make_shared<QPromise<CatalogResult>>();
  promise->start();
  QNetworkReply *reply = session_->post(request, requestBody(model_, input));
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, tooLarge](qint64 received, qint64 total) {
                     if (!*tooLarge && (received > maxReplyBytes || total > maxReplyBytes)) {
                       *tooLarge = true;
                       reply->abort();
                     }
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, tooLarge] {
    reply->deleteLater();
    try {
      if (*tooLarge)
        throw AIProviderError::badResponse(
            QCoreApplication::translate("AnthropicProvider", "the reply is too large"));
      if (isTransportFailure(reply->error()))
        throw AITransportError(reply->error(), reply->errorString());
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      const QByteArray body = reply->read(maxReplyBytes + 1);
      if (body.size() > maxReplyBytes)
        throw AIProviderError::badResponse(
            QCoreApplication::translate("AnthropicProvider", "the reply is too large"));
      promise->addResult(interpretReply(
          status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt, body));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return promise->future();
}

} // namespace quorvane
