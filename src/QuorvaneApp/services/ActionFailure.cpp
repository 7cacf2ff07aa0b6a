/*
 * Turns caught exceptions into readable text and sends it to the log, and for user actions also to
 * the banner.
 */
#include "QuorvaneApp/services/ActionFailure.h"

#include "QuorvaneApp/services/Banner.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"

namespace quorvane::ActionFailure {

QString reason(const std::exception &error) {
  if (const auto *known = dynamic_cast<const Error *>(&error))
    return known->message();
  return QString::fromUtf8(error.what());
}

void report(Banner *banner, const QString &sentence) {
  qCWarning(logActions).noquote() << sentence;
  if (banner)
    banner->flash(sentence);
}

void log(const char *what, const std::exception &error) {
  qCWarning(logActions).noquote() << QString::fromUtf8(what) << reason(error);
}

std::function<void(std::exception_ptr failure)> logged(const char *what) {
  // The closure keeps the bare pointer, so `what` must outlive the queued write, as a string
  // literal does.
  return [what](std::exception_ptr failure) {
    // A null pointer means the write succeeded, so nothing is logged.
    if (!failure)
      return;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception &error) {
      log(what, error);
    } catch (...) {
      qCWarning(logActions) << what;
    }
  };
}

} // namespace quorvane::ActionFailure
