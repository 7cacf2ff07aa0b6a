#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quorvane {

// Common base of every error enumeration (LibraryError, OCRError, ...): each subclass holds
// its case and detail and builds the user-facing message.
class Error : public std::exception {
public:
  explicit Error(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
  const QString &message() const noexcept { return message_; }
  const char *what() const noexcept override { return what_.c_str(); }

private:
  QString message_;
  std::string what_;
};

// What went wrong, in words: our own errors' messages, the system's text for any other.
inline QString errorMessage(const std::exception &error) {
  if (const auto *own = dynamic_cast<const Error *>(&error))
    return own->message();
  return QString::fromLocal8Bit(error.what());
}

inline QString errorMessage(const std::exception_ptr &failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &error) {
    return errorMessage(error);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

} // namespace quorvane
