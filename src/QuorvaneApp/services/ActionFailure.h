#pragma once

#include <QString>

#include <exception>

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

} // namespace ActionFailure

} // namespace quorvane
