#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class AppServices;

// How a failed operation is told. An action the user started says so in the message banner
// (with the reason the store or the system gave) and in the log; work in the background only
// logs, once per failure.
namespace ActionFailure {

// The reason, as the error gives it to the user.
QString reason(const std::exception &error);
// Shows the sentence in the banner of the services (when there are any) and logs it.
void report(AppServices *services, const QString &sentence);
// Logs a failure of work nobody is waiting for.
void log(const char *what, const std::exception &error);
// The answer to a write the user asked for (UserWrites) that tells a failure with the sentence,
// which has a %1 for the reason.
std::function<void(const std::optional<QString> &failure)> told(AppServices *services,
                                                                const QString &sentence);

} // namespace ActionFailure

} // namespace quorvane
