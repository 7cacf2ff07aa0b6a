#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTranslator;

namespace quorvane {

// The application's texts in the user's language, when a translation for it is installed, and
// Qt's own (stock dialogs, context menus of text fields). Dates and numbers (the default
// QLocale) follow the language the texts are shown in: English ones when no translation for
// the user's language is installed. Removed again, and the default locale restored, when
// destroyed.
class AppTranslations {
public:
  AppTranslations();
  ~AppTranslations();
  AppTranslations(const AppTranslations &) = delete;
  AppTranslations &operator=(const AppTranslations &) = delete;

  // Where "quorvane_<language>.qm" is looked for, first match wins: the installed folder, the
  // same folder next to a moved install, the build's folder beside the binary.
  static QStringList folders();

  // Installs the best translation for the locale's languages from the folders, over the English
  // plural forms; false, and the English texts, when none is there.
  bool load(const QLocale &locale, const QStringList &folders = AppTranslations::folders());
  // The file of the locale's language that was loaded; empty when none was.
  QString loadedFile() const { return loadedFile_; }

private:
  void unload();

  std::unique_ptr<QTranslator> english_;
  std::unique_ptr<QTranslator> app_;
  std::unique_ptr<QTranslator> qt_;
  QString loadedFile_;
  std::optional<QLocale> previousDefault_;
};

} // namespace quorvane
