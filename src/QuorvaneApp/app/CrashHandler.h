#pragma once

#include <QString>
#include <QStringList>

namespace quorvane::CrashHandler {

// Installs the terminate handler: an exception that nobody caught is logged with its type,
// reason and a backtrace (category "crash"), then the process aborts as it would have anyway.
void install();

// "Uncaught exception: <name> — <reason>\n<frames joined with \n>".
QString report(const QString &name, const QString &reason, const QStringList &frames);

// The symbolised frames of the calling thread's stack.
QStringList backtrace();

// The report for the exception being handled right now (std::current_exception), or for a
// terminate call without one.
QString reportForCurrentException();

} // namespace quorvane::CrashHandler
