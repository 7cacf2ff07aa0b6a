#include "QuorvaneApp/app/CrashHandler.h"

#include "QuorvaneCore/Error.h"
#include "QuorvaneCore/Log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace quorvane::CrashHandler {

namespace {

QString demangled(const char *name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? QString::fromUtf8(text.get()) : QString::fromUtf8(name);
}

[[noreturn]] void onTerminate() {
  qCCritical(logCrash).noquote() << reportForCurrentException();
  std::abort();
}

} // namespace

QString report(const QString &name, const QString &reason, const QStringList &frames) {
  return QStringLiteral("Uncaught exception: %1 \u2014 %2\n%3")
      .arg(name, reason, frames.join(QLatin1Char('\n')));
}

QStringList backtrace() {
  void *addresses[64];
  const int count = ::backtrace(addresses, 64);
  QStringList frames;
  std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(addresses, count),
                                                        &std::free);
  if (!symbols)
    return frames;
  for (int i = 0; i < count; ++i)
    frames.append(QString::fromUtf8(symbols.get()[i]));
  return frames;
}

QString reportForCurrentException() {
  QString name = QStringLiteral("std::terminate");
  QString reason;
  if (const std::exception_ptr current = std::current_exception()) {
    if (const std::type_info *type = abi::__cxa_current_exception_type())
      name = demangled(type->name());
    try {
      std::rethrow_exception(current);
    } catch (const Error &error) {
      reason = error.message();
    } catch (const std::exception &error) {
      reason = QString::fromUtf8(error.what());
    } catch (...) {
      // Not an exception class: the type name is all there is.
    }
  }
  return report(name, reason, backtrace());
}

void install() {
  std::set_terminate(&onTerminate);
}

} // namespace quorvane::CrashHandler
