#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace quorvane {

// What an AI provider reports to the user when a call fails.
class AIProviderError : public Error {
  Q_DECLARE_TR_FUNCTIONS(AIProviderError)

public:
  enum class Case { serverError, badResponse, notConfigured, invalidAPIKey, rateLimited, refused };

  static AIProviderError serverError(int status) {
    return AIProviderError(Case::serverError, status, {},
                           tr("The AI provider had a problem (HTTP %1). Try again.").arg(status));
  }
  static AIProviderError badResponse(const QString &description) {
    return AIProviderError(Case::badResponse, 0, description,
                           tr("Unexpected response from the AI provider: %1").arg(description));
  }
  static AIProviderError notConfigured() {
    return AIProviderError(Case::notConfigured, 0, {},
                           tr("AI isn't set up yet \u2014 add an API key in Settings."));
  }
  static AIProviderError invalidAPIKey() {
    return AIProviderError(Case::invalidAPIKey, 0, {},
                           tr("The API key was rejected. Check it in Settings."));
  }
  static AIProviderError rateLimited() {
    return AIProviderError(Case::rateLimited, 0, {},
                           tr("The AI provider is rate-limiting requests. Try again shortly."));
  }
  static AIProviderError refused() {
    return AIProviderError(Case::refused, 0, {},
                           tr("The provider declined to process this screenshot's text."));
  }

  Case errorCase() const noexcept { return case_; }
  int status() const noexcept { return status_; }                      // serverError
  const QString &description() const noexcept { return description_; } // badResponse

private:
  AIProviderError(Case c, int status, QString description, QString message)
      : Error(std::move(message)), case_(c), status_(status), description_(std::move(description)) {
  }

  Case case_;
  int status_;
  QString description_;
};

// The HTTP client could not complete the exchange (no connection, timeout, cancellation);
// carries the client's own error.
class AITransportError : public Error {
public:
  AITransportError(QNetworkReply::NetworkError code, const QString &message)
      : Error(message), code_(code) {}
  QNetworkReply::NetworkError code() const noexcept { return code_; }

private:
  QNetworkReply::NetworkError code_;
};

// A successful reply whose body is not a message object; carries the JSON reader's account.
class AIDecodingError : public Error {
public:
  using Error::Error;
};

} // namespace quorvane
