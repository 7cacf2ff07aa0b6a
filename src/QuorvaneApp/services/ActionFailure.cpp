#include "QuorvaneApp/services/ActionFailure.h"

#include "QuorvaneApp/services/AppServices.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"

namespace quorvane::ActionFailure {

QString reason(const std::exception &error) {
  if (const auto *known = dynamic_cast<const Error *>(&error))
    return known->message();
  return QString::fromUtf8(error.what());
}

void report(AppServices *services, const QString &sentence) {
  qCWarning(logActions).noquote() << sentence;
  if (services)
    services->flash(sentence);
}

void log(const char *what, const std::exception &error) {
  qCWarning(logActions).noquote() << QString::fromUtf8(what) << reason(error);
}

std::function<void(const std::optional<QString> &)> told(AppServices *services,
                                                         const QString &sentence) {
  return [services, sentence](const std::optional<QString> &failure) {
    if (failure)
      report(services, sentence.arg(*failure));
  };
}

} // namespace quorvane::ActionFailure
