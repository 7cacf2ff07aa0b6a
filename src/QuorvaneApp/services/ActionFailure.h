#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class Banner;

// How a failed operation is told. An action the user started says so in the message banner
// (with the reason the store or the system gave) and in the log; work in the background only
// logs, once per failure.
namespace ActionFailure {

// The reason, as the error gives it to the user.
QString reason(const std::exception &error);
// Shows the sentence in the banner (when there is one) and logs it.
void report(Banner *banner, const QString &sentence);
// The same in the banner of a service that tells its failures there.
template <typename Service> void report(Service *service, const QString &sentence) {
  report(service ? &service->banner() : static_cast<Banner *>(nullptr), sentence);
}
// Logs a failure of work nobody is waiting for.
void log(const char *what, const std::exception &error);
// The answer to such work's write (WriteQueue): a failure is logged after `what`.
std::function<void(std::exception_ptr failure)> logged(const char *what);
// The answer to a write the user asked for (UserWrites) that tells a failure with the sentence,
// which has a %1 for the reason.
template <typename Service>
std::function<void(const std::optional<QString> &failure)> told(Service *service,
                                                                const QString &sentence) {
  return [service, sentence](const std::optional<QString> &failure) {
    if (failure)
      report(service, sentence.arg(*failure));
  };
}

} // namespace ActionFailure

} // namespace quorvane
