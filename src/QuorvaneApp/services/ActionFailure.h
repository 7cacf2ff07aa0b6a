#pragma once

#include <QString>

#include <exception>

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

} // namespace ActionFailure

} // namespace quorvane
