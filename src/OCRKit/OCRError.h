#pragma once

#include "QuorvaneCore/Error.h"

#include <QCoreApplication>

namespace quorvane {

// The one failure of text recognition itself: the image could not be decoded.
class OCRError : public Error {
  Q_DECLARE_TR_FUNCTIONS(OCRError)

public:
  enum class Case { unreadableImage };

  explicit OCRError(Case errorCase) : Error(messageFor(errorCase)), case_(errorCase) {}
  Case errorCase() const noexcept { return case_; }
  bool operator==(const OCRError &other) const noexcept { return case_ == other.case_; }

  static QString messageFor(Case errorCase) {
    switch (errorCase) {
    case Case::unreadableImage:
      return tr("The image couldn't be read for text recognition.");
    }
    return {};
  }

private:
  Case case_;
};

// A failure of the recogniser (engine could not start, language data missing); its message is
// passed on to the job as it stands.
class RecognitionError : public Error {
  Q_DECLARE_TR_FUNCTIONS(RecognitionError)

public:
  using Error::Error;

  // `languages`: Tesseract's "eng+deu" form.
  static RecognitionError cannotStart(const QString &languages) {
    return RecognitionError(
        tr("Text recognition could not start for the languages \"%1\".").arg(languages));
  }
  static RecognitionError unsupportedLanguage(const QString &identifier) {
    return RecognitionError(
        tr("The recognition language \"%1\" is not supported.").arg(identifier));
  }
  static RecognitionError failed() { return RecognitionError(tr("Text recognition failed.")); }
};

} // namespace quorvane
